#include "base/trace.h"

#include <cstdarg>
#include <cstdio>

namespace {
TraceSink currentSink = traceToStdout;
void* currentContext = nullptr;
}  // namespace

void traceToStdout(const char* text, void*) { std::fputs(text, stdout); }

void setTraceSink(TraceSink sink, void* context) {
  currentSink = sink;
  currentContext = context;
}

void resetTraceSink() { setTraceSink(traceToStdout, nullptr); }

bool traceEnabled() { return currentSink != nullptr; }

void trace(const char* format, ...) {
  if (!currentSink) return;
  // Trace lines are short; a longer one is cut rather than allocated for.
  char line[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  currentSink(line, currentContext);
}

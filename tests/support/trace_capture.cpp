/*
 * The constructor registers a static sink with the object's own address as context, through which
 * the sink appends lines to that object.
 */
#include "support/trace_capture.h"

#include "base/trace.h"

TraceCapture::TraceCapture() { setTraceSink(&TraceCapture::sink, this); }
TraceCapture::~TraceCapture() { resetTraceSink(); }

void TraceCapture::sink(const char* text, void* context) {
  static_cast<TraceCapture*>(context)->lines_.emplace_back(text);
}

int TraceCapture::count(const std::string& text) const {
  int n = 0;
  for (const auto& l : lines_) n += (l == text);
  return n;
}

int TraceCapture::countPrefix(const std::string& prefix) const {
  int n = 0;
  // Searching back from position 0 can match only at the start.
  for (const auto& l : lines_) n += (l.rfind(prefix, 0) == 0);
  return n;
}

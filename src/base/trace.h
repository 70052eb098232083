#pragma once
// Diagnostic trace lines. Every trace line of the system goes through trace(),
// printf-style. By default lines go to standard output; a host may silence
// them and tests capture them by replacing the sink.

using TraceSink = void (*)(const char* text, void* context);

void trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Replace the sink; a null sink silences tracing (formatting is skipped too).
void setTraceSink(TraceSink sink, void* context);
// Back to standard output.
void resetTraceSink();
// True when a sink is installed (lets callers skip work that only feeds a trace).
bool traceEnabled();

void traceToStdout(const char* text, void* context);

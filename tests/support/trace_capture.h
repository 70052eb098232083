#pragma once
#include <string>
#include <vector>

// Captures every trace line while it lives; restores standard output after.
class TraceCapture {
 public:
  TraceCapture();
  ~TraceCapture();
  TraceCapture(const TraceCapture&) = delete;
  TraceCapture& operator=(const TraceCapture&) = delete;

  const std::vector<std::string>& lines() const { return lines_; }
  // How many captured lines equal text exactly.
  int count(const std::string& text) const;
  // How many captured lines start with prefix.
  int countPrefix(const std::string& prefix) const;
  void clear() { lines_.clear(); }

 private:
  static void sink(const char* text, void* context);
  std::vector<std::string> lines_;
};

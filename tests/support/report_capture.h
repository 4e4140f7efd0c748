// --check's lines as the report writer hands them on, captured for as long as this lives.
#pragma once
#include <string>
#include <vector>

namespace testing_support {

class ReportCapture {
 public:
  ReportCapture();
  ~ReportCapture();
  ReportCapture(const ReportCapture&) = delete;
  ReportCapture& operator=(const ReportCapture&) = delete;

  // Every line so far, each with its line end.
  std::vector<std::string> lines;
  // The first line that starts so, or "".
  std::string starting(const std::string& start) const;

 private:
  bool (*saved_)(const char*, size_t);
};

}  // namespace testing_support

/*
 * Puts capture in place of console::report_output while an object lives, then restores the saved
 * function. A plain function pointer carries no object, so capture finds it through current; two
 * lifetimes must not overlap.
 */
#include "tests/support/report_capture.h"

#include "errors/diagnosis/check_report.h"

namespace testing_support {

static ReportCapture* current = nullptr;

static bool capture(const char* bytes, size_t n) {
  current->lines.emplace_back(bytes, n);
  return true;
}

ReportCapture::ReportCapture() : saved_(console::report_output) {
  current = this;
  console::report_output = capture;
}

ReportCapture::~ReportCapture() {
  console::report_output = saved_;
  current = nullptr;
}

std::string ReportCapture::starting(const std::string& start) const {
  for (const std::string& l : lines)
    if (l.rfind(start, 0) == 0) return l;
  return "";
}

}  // namespace testing_support

#include "errors/diagnosis/check_report.h"
#include "errors/diagnosis/check_findings.h"
#include "logon/check_words.h"

namespace logon {

void report_utf8_conversion(const char* file) {
  console::ReportLine line;
  // The first line stops at its first failure, leaving the file as it was; the last removes what
  // the others left, so a failed conversion leaves nothing behind.
  console::report_start(line, "note: to convert it, run these four lines in this directory:");
  console::report_finish(line);
  console::report_start(line, "note: sed '1s/^\\xEF\\xBB\\xBF//' ");
  console::report_add_host(line, file);
  console::report_add(line, " >torvane.utf8 &&");
  console::report_finish(line);
  console::report_start(line, "note:   iconv -f UTF-8 -t CP437 torvane.utf8 >torvane.new &&");
  console::report_finish(line);
  console::report_start(line, "note:   mv torvane.new ");
  console::report_add_host(line, file);
  console::report_finish(line);
  console::report_start(line, "note: rm -f torvane.utf8 torvane.new");
  console::report_finish(line);
  console::report_start(line, "note: on Windows the same in Git Bash (Git for Windows brings sed and iconv)");
  console::report_finish(line);
}

void report_first_record(const char* dir, const char* name) {
  console::ReportLine line;
  console::report_start(line, "fix: history.dat needs a first record (the BBS fills it in); in ");
  errors::report_add_path(line, dir);
  console::report_add(line, ":");
  console::report_finish(line);
  console::report_start(line, "fix: head -c 45 /dev/zero > ");
  console::report_add_host(line, name);
  console::report_finish(line);
}

}  // namespace logon

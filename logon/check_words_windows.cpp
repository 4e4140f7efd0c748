// PowerShell, which every Windows has: one line each, that stops at its first failure with the
// file left as it was.
#include "errors/diagnosis/check_report.h"
#include "errors/diagnosis/check_findings.h"
#include "logon/check_words.h"

namespace logon {

void report_utf8_conversion(const char* file) {
  console::ReportLine line;
  console::report_start(line, "note: to convert it, in PowerShell in this directory:");
  console::report_finish(line);
  console::report_start(line, "note: $t = Get-Content '");
  console::report_add_host(line, file);
  // PowerShell carries on after an ordinary Get-Content error, so without Stop a failed read would
  // still reach the write. $PWD makes the path absolute, since .NET resolves a relative name
  // against the process directory, which cd in PowerShell does not change; the double quotes let
  // it expand.
  console::report_add(line, "' -Encoding UTF8 -ErrorAction Stop; [IO.File]::WriteAllLines(\"$PWD\\");
  console::report_add_host(line, file);
  console::report_add(line, "\", $t, [Text.Encoding]::GetEncoding(437))");
  console::report_finish(line);
}

void report_first_record(const char* dir, const char* name) {
  console::ReportLine line;
  console::report_start(line, "fix: history.dat needs a first record (the BBS fills it in); in PowerShell:");
  console::report_finish(line);
  console::report_start(line, "fix: [IO.File]::WriteAllBytes('");
  errors::report_add_path(line, dir);
  console::report_add(line, "\\");
  console::report_add_host(line, name);
  // 45 is the array's length, not a value: .NET zero-fills a new array, so 45 zero bytes replace
  // whatever the file held.
  console::report_add(line, "', (New-Object byte[] 45))");
  console::report_finish(line);
}

}  // namespace logon

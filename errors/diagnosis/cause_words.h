// The words of a refused open's cause, which the describer (describe.h) and --check's findings
// (check_findings.h) both give, so that the failure line and --check say them alike.
#pragma once

#include "runtime/open_account.h"

namespace errors {

// Another user's link in the file's place, which --check's line of it begins with.
extern const char refused_link_words[];

// A refusal's cause, which the failure line gives after the file's path and --check begins its
// "why:" line with: "a read-only file system", "no write bit at all", ...
const char* refusal_words(runtime::RefusalCause cause);

}  // namespace errors

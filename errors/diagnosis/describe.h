// The one wording of an open's account (runtime/open_account.h): where the file lay, or where its
// walk stopped and why. The failure line puts it in its parentheses, and --check's line for that
// file carries it, so both name one cause in the same words.
#pragma once

#include "errors/diagnosis/check_report.h"
#include "runtime/open_account.h"

namespace errors {

// Adds to line, as the account tells it:
// - a name that could not be made: "the data path and its name pass 255 characters or hold a NUL";
// - a file found: its host path, and after ": " what refused its open, if anything: "another
//   user's link, refused", "a loop of links", "N names (hard links)", the cause its facts told
//   (refusal_words), or another program's hold ("lease held by another program");
// - a file missing from the directory found: "no NAME (any case) in DIR", NAME the name the open
//   asks for, which a data path without its final separator runs into its last directory's;
// - else the name asked in backquotes, ": ", and where its walk stopped: "no X (any case) in
//   DIR", "X in DIR is no directory", "DIR cannot be listed to find X in any case", "a loop of
//   links at X in DIR", "another user's link at X in DIR", "X in DIR cannot be looked at",
//   "nowhere at or above DIR holds its directories", "no share of that name", or "too long a
//   path". A stop at the whole name asked (a file alone in its directory) goes without the name.
void describe(console::ReportLine& line, const runtime::OpenAccount& account);

// Tells the account why the host refused the open of the file it found, from that file's facts
// (its mode, owner, file system), when the open failed with 5 or 150 and nothing the walk met
// explains it already. Asks the host only then.
void explain_refusal(runtime::OpenAccount& account);

}  // namespace errors

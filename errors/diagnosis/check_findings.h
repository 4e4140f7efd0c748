// The findings both tools' --check print alike: a code in words, host paths as the sysop finds
// them, whether a new file could be made, and whether another run holds a lock now.
#pragma once
#include <cstddef>
#include <cstdint>

#include "errors/diagnosis/check_report.h"
#include "runtime/host_access.h"
#include "runtime/open_account.h"

namespace errors {

// " code 5 (DOS ERROR, File access denied)".
void report_add_code(console::ReportLine& line, int16_t code);
// A record file's size as a run counts it: "N bytes: K whole records of R bytes, X bytes past
// the last".
void report_add_records(console::ReportLine& line, int64_t bytes, int32_t record_size);
// The current directory, or "(the current directory cannot be had)".
const char* current_directory();
// A host path as the sysop can find it: relative ones under the current directory.
void report_add_path(console::ReportLine& line, const char* host_path);
// The symbolic links that a step's open met in the file's place (its own link, and each that its
// target leads through), as its account keeps them, one line each ("<label>a symbolic link owned
// by uid 1000 (bbs) to /etc/shadow: ..."), up to the first that a run refuses. Returns 0, or access
// denied (5) for a link of another user, which a run refuses with nothing read or written through
// it, or path not found (3) for a loop of links.
int16_t report_links_met(const char* label, const runtime::OpenAccount& account);
// A file of more than one name (hard links): refused, where its open was (refused_names, from
// the open's account), and the host lets users link files they may not write; else only named.
// Returns 5 when refused, else 0.
int16_t report_names(const char* label, const char* host_path, int refused_names);
// Whether report_denied can explain code: access denied (5), or write protected (150, a
// read-only file system).
bool refusal_explained(int16_t code);
// The cause that applies to a refused file, from its facts (looked: they could be had), another
// program's hold counting only when the open waited for one.
runtime::RefusalCause refusal_cause(bool looked, const runtime::AccessFacts& facts, bool waited);
// Why a run is refused the file an account found (code 5 or 150), in up to three lines: its mode,
// owner and group; who this run is; and the cause that applies (another program's hold when the
// open waited), in the failure line's words, which the account then holds, and its fix.
void report_denied(const char* label, runtime::OpenAccount& account);
// Why a run is refused a new file in a host directory (listing false: code 5 where ERROR.LOG
// would be created) or a listing of it (listing true: a name that cannot be known), in the lines
// report_denied gives: its mode, owner and group; who this run is; the cause and its fix.
void report_directory_denied(const char* label, const char* host_dir, bool listing);
// A note when the directory of a host path holds more than one entry that matches its last
// component in another case: "note: <label>A and B both match; a run uses A".
void report_case_twins(const char* label, const char* host_path);
// "<label>lease held by another program; a run waits up to 5 s" ("held without sharing" on
// Windows): for a step's open that found the file held (OpenAccount.waited).
void report_busy(const char* label);
// What a step's asking about a lock found (judging_ops.h, Judgment.lock_held: 1 held, 0 free, or
// -error), as "<label>lock ..."; code is what a run would meet there: 0, access denied while held
// (a run waits its bound, then gives up so), or the asking's code.
void report_lock(const char* label, int held, int16_t code);

}  // namespace errors

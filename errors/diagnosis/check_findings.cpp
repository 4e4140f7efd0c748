/*
 * Turns what an open's account, the host's access facts or a lock query found into lines of a
 * check report. The reporting functions start a ReportLine, add pieces and finish it, while the
 * report_add_ functions only append to a line their caller has started. report_links_met and
 * report_names return the code a run would meet, or 0 when they found no refusal. report_denied
 * also writes the cause it settles on into the account, where describe reads it.
 */
#include "errors/diagnosis/check_findings.h"

#include <cstdio>
#include <cstring>

#include "errors/diagnosis/cause_words.h"
#include "errors/error_classes.h"
#include "runtime/host_words.h"
#include "runtime/ascii_case.h"
#include "runtime/dos_name.h"
#include "runtime/dos_name_host.h"
#include "runtime/file_access.h"
#include "runtime/file_ops.h"
#include "runtime/held_walk.h"
#include "runtime/link_rules.h"
#include "runtime/host_access.h"
#include "runtime/io_codes.h"
#include "runtime/lock_wait.h"

namespace errors {

void report_add_code(console::ReportLine& line, int16_t code) {
  ErrorClassification e = classify_error(code);
  // The label is counted, not ended by a NUL, and its trailing blanks are dropped so that the
  // comma follows the last word directly. A label of blanks alone shrinks to length 0, where the
  // loop stops.
  size_t label_length = e.class_label.length;
  while (label_length > 0 && e.class_label.chars[label_length - 1] == ' ') --label_length;
  console::report_add(line, " code ");
  console::report_add_number(line, code);
  console::report_add(line, " (");
  console::report_add_cp437(line, e.class_label.chars, label_length);
  console::report_add(line, ", ");
  console::report_add_cp437(line, e.description.chars, e.description.length);
  console::report_add(line, ")");
}

void report_add_records(console::ReportLine& line, int64_t bytes, int32_t record_size) {
  // record_size must not be 0, as it divides here and below. For 1000 bytes and records of 128,
  // this gives 7 whole records (896 bytes) and 104 bytes past the last.
  int64_t records = bytes / record_size;
  console::report_add_number(line, bytes);
  console::report_add(line, " bytes: ");
  console::report_add_number(line, records);
  console::report_add(line, records == 1 ? " whole record of " : " whole records of ");
  console::report_add_number(line, record_size);
  console::report_add(line, " bytes, ");
  console::report_add_number(line, bytes % record_size);
  console::report_add(line, " bytes past the last");
}

const char* current_directory() {
  // Static, so the pointer returned stays good after the call; the next call overwrites the text,
  // and threads would share it.
  static char cwd[runtime::host_path_max];
  if (!runtime::host_current_directory(cwd, sizeof cwd)) return "(the current directory cannot be had)";
  return cwd;
}

void report_add_path(console::ReportLine& line, const char* host_path) {
  char whole[runtime::host_path_max * 2];
  // A leading slash, or a colon as the second character, counts as absolute. The test for an empty
  // path comes first so that host_path[1] is not read past its end.
  bool absolute = host_path[0] == '/' || (host_path[0] != '\0' && host_path[1] == ':');
  if (absolute) {
    std::snprintf(whole, sizeof whole, "%s", host_path);
  } else {
    const char* cwd = current_directory();
    size_t n = std::strlen(cwd);
    bool here = host_path[0] == '\0' || std::strcmp(host_path, ".") == 0;
    // An empty path or "." shows the current directory alone. Otherwise one slash joins the parts,
    // unless the directory already ends in one: "/bbs" and "a" give "/bbs/a", "/" and "a" give
    // "/a".
    std::snprintf(whole, sizeof whole, "%s%s%s", cwd, here || (n > 0 && cwd[n - 1] == '/') ? "" : "/",
                  here ? "" : host_path);
  }
  char shown[runtime::host_path_max * 2];
  console::report_add_host(line, runtime::host_display_path(whole, shown, sizeof shown) ? shown : whole);
}

int16_t report_links_met(const char* label, const runtime::OpenAccount& account) {
  const runtime::LinkTrail& t = account.found.links;
  int shown = 0;
  console::ReportLine line;
  for (int i = 0; i < t.kept; ++i) {
    const runtime::LinkMet& m = t.met[i];
    // Links met in the directories on the way are passed over; only those in the file's own place
    // are reported.
    if (!m.at_file) continue;
    // A link met again is the loop the open ran into: said once, below.
    bool again = false;
    // Two links count as the same when owner and target both match. With kept links of one owner
    // to b, to a, and to b again, i = 2 matches k = 0 and the walk ends after two lines.
    for (int k = 0; k < i && !again; ++k)
      again = t.met[k].at_file && std::strcmp(t.met[k].owner, m.owner) == 0 && std::strcmp(t.met[k].target, m.target) == 0;
    if (again) break;
    console::report_start(line, label);
    console::report_add(line, shown == 0 ? "a symbolic link owned by " : "which is a symbolic link owned by ");
    console::report_add_host(line, m.owner);
    console::report_add(line, " to ");
    console::report_add_host(line, m.target);
    ++shown;
    // A refused link ends its own line without "a run follows it", gets a second line with the
    // code, and returns at once, so neither later links nor a loop are reported after it.
    if (!m.followed) {
      console::report_finish(line);
      console::report_start(line, label);
      console::report_add(line, refused_link_words);
      console::report_add(line, ", and nothing is read through it:");
      report_add_code(line, runtime::io_access_denied);
      console::report_finish(line);
      return runtime::io_access_denied;
    }
    console::report_add(line, ": a run follows it");
    console::report_finish(line);
  }
  // Only the account's own flag makes this a loop; a repeated link found above just ends the
  // listing.
  if (!account.open_loop) return 0;
  console::report_start(line, label);
  console::report_add(line, "a loop of links: a run stops there:");
  report_add_code(line, runtime::io_path_not_found);
  console::report_finish(line);
  return runtime::io_path_not_found;
}

int16_t report_names(const char* label, const char* host_path, int refused_names) {
  runtime::AccessFacts f{};
  // A count that refused the open is taken as it is. The host is asked only when there was none
  // and it protects hard links; elsewhere the function stays silent.
  int names = refused_names;
  // A directory's count of names is its subdirectories'; only a file's says it has a second name.
  if (names <= 1 && runtime::hard_links_protected() && runtime::access_facts(host_path, f) && !f.not_a_file)
    names = f.names;
  if (names <= 1) return 0;
  console::ReportLine line;
  console::report_start(line, label);
  console::report_add_number(line, names);
  // Tests refused_names, not names: a count that came from the host's facts is only a remark and
  // returns 0.
  if (refused_names > 1) {
    console::report_add(line, " names (hard links); here any user may link a file: refused:");
    report_add_code(line, runtime::io_access_denied);
    console::report_finish(line);
    return runtime::io_access_denied;
  }
  console::report_add(line, " names (hard links); fs.protected_hardlinks is 1: used as it is");
  console::report_finish(line);
  return 0;
}

bool refusal_explained(int16_t code) {
  return code == runtime::io_access_denied || code == runtime::io_write_protected;
}

namespace {

// The first two lines of a refusal: the entry's mode, owner and group, and who this run is.
// Returns whether the entry could be looked at.
// what: "" for the file itself, "the directory: " for the directory that holds it.
bool report_facts(const char* label, const char* what, const char* host_path, runtime::AccessFacts& f) {
  bool looked = runtime::access_facts(host_path, f);
  console::ReportLine line;
  // This line is left out when the look failed or gave no mode. The next one is printed either
  // way, and callers zero the facts first, so that a field left unfilled reads as empty.
  if (looked && f.mode[0] != '\0') {
    console::report_start(line, label);
    console::report_add(line, what);
    console::report_add(line, f.owner[0] != '\0' ? "mode " : "attributes: ");
    console::report_add_host(line, f.mode);
    if (f.owner[0] != '\0') {
      console::report_add(line, ", owner ");
      console::report_add_host(line, f.owner);
      console::report_add(line, ", group ");
      console::report_add_host(line, f.group);
    }
    console::report_finish(line);
  }
  console::report_start(line, label);
  console::report_add(line, "this run: ");
  console::report_add_host(line, f.user);
  if (f.groups[0] != '\0') {
    console::report_add(line, ", groups ");
    console::report_add_host(line, f.groups);
  }
  console::report_finish(line);
  return looked;
}

// What gives this user the permission bit (w or r) it lacks: its own bit as the owner, the
// group's where it is in the group, else the entry must become its own (or the sysop's group's).
const char* permission_fix(const runtime::AccessFacts& f, bool write) {
  // Ownership is tested first because POSIX applies only the owner's bits to the owner, even one
  // who is also in the group; chmod g+w would not help there.
  if (f.user_is_owner) return write ? "chmod u+w" : "chmod u+r";
  if (f.user_in_group) return write ? "chmod g+w" : "chmod g+r";
  return "chown it to this user";
}

}  // namespace

// The first cause that holds wins, so the order matters. Without a look the facts mean nothing,
// hence that test leads. A missing write bit comes before the superuser test, so it is given for
// root too. A hold is blamed only when the file's own facts explain nothing: a waited open on a
// read-only file system still gives refusal_read_only_fs.
runtime::RefusalCause refusal_cause(bool looked, const runtime::AccessFacts& f, bool waited) {
  if (!looked) return runtime::refusal_not_looked;
  if (f.not_a_file) return runtime::refusal_not_a_file;
  if (f.read_only_fs) return runtime::refusal_read_only_fs;
  if (f.no_write_bit) return f.owner[0] != '\0' ? runtime::refusal_no_write_bit : runtime::refusal_read_only_attribute;
  if (!f.superuser && !f.user_may_write) return runtime::refusal_no_permission;
  if (waited) return runtime::refusal_held;
  return runtime::refusal_beyond_mode;
}

void report_denied(const char* label, runtime::OpenAccount& account) {
  runtime::AccessFacts f{};
  bool looked = report_facts(label, "", account.found.path, f);
  // Stored before its words are printed, so the switch below and a later describe of this account
  // work from the same cause.
  account.refusal = refusal_cause(looked, f, account.waited);
  console::ReportLine line;
  console::report_start(line, label);
  console::report_add(line, "why: ");
  // The cause in the failure line's words, then what to do of it.
  console::report_add(line, refusal_words(account.refusal));
  switch (account.refusal) {
    case runtime::refusal_not_looked: console::report_add(line, ", so the host does not say"); break;
    case runtime::refusal_not_a_file: console::report_add(line, ": a directory or the like is in its place"); break;
    case runtime::refusal_read_only_fs: console::report_add(line, ": mount it read-write"); break;
    case runtime::refusal_no_write_bit: console::report_add(line, ": DOS read-only, for root too (chmod u+w)"); break;
    case runtime::refusal_read_only_attribute: console::report_add(line, ": DOS read-only (attrib -r)"); break;
    case runtime::refusal_no_permission:
      console::report_add(line, " (");
      console::report_add(line, permission_fix(f, true));
      console::report_add(line, ")");
      break;
    case runtime::refusal_held: console::report_add(line, "; a run waits, then gives up"); break;
    case runtime::refusal_beyond_mode: console::report_add(line, " (an ACL, a security module)"); break;
    case runtime::refusal_untold: break;
  }
  console::report_finish(line);
}

void report_directory_denied(const char* label, const char* host_dir, bool listing) {
  runtime::AccessFacts f{};
  bool looked = report_facts(label, "the directory: ", host_dir, f);
  console::ReportLine line;
  console::report_start(line, label);
  console::report_add(line, "why: ");
  // Tested first, since the facts are of no use after a failed look. A read-only file system
  // matters only for making a file, so a listing skips that test and goes on to the read
  // permission.
  if (!looked) {
    console::report_add(line, "its directory cannot be looked at, so the host does not say");
  } else if (!listing && f.read_only_fs) {
    console::report_add(line, "a read-only file system: mount it read-write");
  } else if (!f.superuser && !(listing ? f.user_may_read : f.user_may_write)) {
    console::report_add(line, listing ? "this user may not list the directory (" : "this user may not write in the directory (");
    // The second argument asks for the write bit, so a listing passes false and gets chmod u+r or
    // g+r.
    console::report_add(line, permission_fix(f, !listing));
    console::report_add(line, ")");
  } else {
    console::report_add(line, "a refusal beyond its mode (an ACL, a security module)");
  }
  console::report_finish(line);
}

namespace {

// count goes on past four, while others keeps only the first four. name is borrowed and must
// outlive the listing.
struct Twins {
  const char* name;
  int count;
  char others[4][256];  // the matches other than name, up to four
};

// Called for each entry of the directory. The exact name is the file itself and is skipped; only
// entries that differ from it in case are counted.
void consider_twin(void* ctx, const char* entry) {
  Twins& t = *static_cast<Twins*>(ctx);
  if (std::strcmp(entry, t.name) == 0 || !runtime::same_in_any_case(entry, t.name)) return;
  if (t.count < 4) std::snprintf(t.others[t.count], sizeof t.others[0], "%s", entry);
  ++t.count;
}

}  // namespace

void report_case_twins(const char* label, const char* host_path) {
  char dir[runtime::host_path_max];
  if (!runtime::host_directory_of(host_path, dir, sizeof dir)) return;
  // The name as it lies on disk: where names match in any case, the path asked for may spell it
  // otherwise, and its own entry is then no second one.
  char shown[runtime::host_path_max];
  if (!runtime::host_display_path(host_path, shown, sizeof shown)) return;
  // Moves past each separator of either kind, ending at the last component; a path without one is
  // a name as a whole.
  const char* name = shown;
  for (const char* p = shown; *p; ++p)
    if (*p == '/' || *p == '\\') name = p + 1;
  Twins t{name, 0, {}};
  // A directory that cannot be listed gives no note, just as one without twins does.
  if (runtime::list_host_directory(dir, consider_twin, &t) < 0 || t.count == 0) return;
  console::ReportLine line;
  console::report_start(line, "note: ");
  console::report_add(line, label);
  console::report_add_host(line, t.name);
  // With others B and C the line reads "A, B and C all match"; a single other gives "A and B both
  // match". With six others, four are named.
  int shown_others = t.count < 4 ? t.count : 4;
  for (int i = 0; i < shown_others; ++i) {
    console::report_add(line, i + 1 == shown_others ? " and " : ", ");
    console::report_add_host(line, t.others[i]);
  }
  console::report_add(line, t.count == 1 ? " both match; a run uses " : " all match; a run uses ");
  console::report_add_host(line, t.name);
  console::report_finish(line);
}

void report_busy(const char* label) {
  console::ReportLine line;
  console::report_start(line, label);
  console::report_add(line, runtime::host_hold_words);
  console::report_add(line, " by another program; a run waits up to ");
  // Whole seconds by integer division: 5000 ms prints 5, and so would 5900.
  console::report_add_number(line, runtime::lock_wait_ms / 1000);
  console::report_add(line, " s");
  console::report_finish(line);
}

void report_lock(const char* label, int held, int16_t code) {
  console::ReportLine line;
  console::report_start(line, label);
  // The sign of held picks the line; code is printed only when the lock is held or the query
  // failed.
  if (held == 0) {
    console::report_add(line, "lock free: no other run holds it now");
  } else if (held > 0) {
    console::report_add(line, "lock held by another run: a run waits ");
    console::report_add_number(line, runtime::lock_wait_ms / 1000);
    console::report_add(line, " s for it, then gives up:");
    report_add_code(line, code);
  } else {
    console::report_add(line, "its lock cannot be asked about:");
    report_add_code(line, code);
  }
  console::report_finish(line);
}

}  // namespace errors

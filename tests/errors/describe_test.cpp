// The one wording of an open's account: a table of accounts, each as an open or a walk leaves it,
// and the words the failure line and --check both give for it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "errors/diagnosis/describe.h"
#include "runtime/dos_name.h"
#include "runtime/host_words.h"
#include "runtime/io_codes.h"
#include "tests/support/test_host.h"

namespace {

using runtime::OpenAccount;

// An account of a resolution of asked that ended with code.
OpenAccount* account_of(const char* asked, int16_t code, runtime::NameRule rule = runtime::rule_relative) {
  // The returned pointers go into the case table, so the accounts have to outlive this call: the
  // static vector owns them until the program ends. It holds them through unique_ptr, so when
  // push_back makes the vector grow, only the owners move and pointers handed out earlier stay
  // good. Each call adds a new account, so no two rows share one.
  static std::vector<std::unique_ptr<OpenAccount>> kept;
  kept.push_back(std::make_unique<OpenAccount>());
  OpenAccount& a = *kept.back();
  runtime::clear_account(a);
  std::snprintf(a.found.asked, sizeof a.found.asked, "%s", asked);
  a.found.code = code;
  a.found.rule = rule;
  return &a;
}

// Notes the stop of a walk at the part of asked that begins with part, looked for in directory in.
OpenAccount* stopped(OpenAccount* a, const char* part, runtime::NameFault fault, const char* in) {
  // Takes the next free slot and counts it in the same step. e is a reference into the account, so
  // the lines below fill that slot in place.
  runtime::NameError& e = a->found.errors[a->found.error_count++];
  // part has to occur in asked, as the offset is measured from the match, and strstr gives the
  // first one. For DATA\history.dat and the part history.dat, at is 5 and length is 11; for
  // C:\RG\DATA\history.dat and DATA they are 6 and 4.
  const char* at = std::strstr(a->found.asked, part);
  e.at = static_cast<uint16_t>(at - a->found.asked);
  e.length = static_cast<uint16_t>(std::strlen(part));
  e.fault = fault;
  e.code = a->found.code;
  std::snprintf(e.in, sizeof e.in, "%s", in);
  // This is a copy, so it comes after every field of e is set; taken earlier, furthest would lack
  // the later ones.
  a->found.furthest = e;
  return a;
}

// An account whose walk succeeded: code 0 and a host path, with what the open itself met kept
// apart in open_code. The asked name x is a filler that none of the expected words contain.
OpenAccount* found_at(const char* path, int16_t open_code = 0) {
  OpenAccount* a = account_of("x", 0);
  std::snprintf(a->found.path, sizeof a->found.path, "%s", path);
  a->open_code = open_code;
  return a;
}

// A link met in the file's place.
OpenAccount* with_link(OpenAccount* a, bool followed) {
  // The owner and target are filled in although the expected words name neither: the comparison is
  // of whole strings, so a describe that printed them would fail the row.
  runtime::LinkMet& m = a->found.links.met[a->found.links.kept++];
  m.followed = followed;
  m.at_file = true;
  std::snprintf(m.owner, sizeof m.owner, "uid 65534 (nobody)");
  std::snprintf(m.target, sizeof m.target, "/etc/shadow");
  return a;
}

// The text is cut by the line's length, not by a terminator, so stray bytes after the words can't
// slip into the comparison.
std::string words(const OpenAccount& a) {
  console::ReportLine line{};
  line.encoding = console::encoding_utf8;
  errors::describe(line, a);
  return std::string(line.text, line.length);
}

struct Case {
  const char* name;
  // Borrowed: the vector in account_of owns it.
  OpenAccount* account;
  std::string said;
};

TEST(Describe, EachAccountInItsOwnWords) {
  if (!testing_support::posix_host) GTEST_SKIP() << "the table's host paths are POSIX ones, shown as they are";
  const std::string held = std::string(runtime::host_hold_words) + " by another program";
  // Several accounts here share io_access_denied, so the code alone can't choose the words. The
  // name count, the wait or the refusal set beside it makes the difference.
  OpenAccount* names = found_at("/bbs/DATA/LASTON.DAT", runtime::io_access_denied);
  names->open_names = 2;
  OpenAccount* loop = found_at("/bbs/DATA/LASTON.DAT", runtime::io_path_not_found);
  loop->open_loop = true;
  OpenAccount* waited = found_at("/bbs/DATA/LASTON.DAT", runtime::io_access_denied);
  waited->waited = true;
  OpenAccount* read_only_fs = found_at("/bbs/DATA/LASTON.DAT", runtime::io_write_protected);
  read_only_fs->refusal = runtime::refusal_read_only_fs;
  OpenAccount* no_write_bit = found_at("/bbs/DATA/LASTON.DAT", runtime::io_access_denied);
  no_write_bit->refusal = runtime::refusal_no_write_bit;
  // Both the wait and the refusal point to a holder, yet the expected words give that cause once,
  // just as for the wait alone.
  OpenAccount* held_told = found_at("/bbs/DATA/LASTON.DAT", runtime::io_access_denied);
  held_told->waited = true;
  held_told->refusal = runtime::refusal_held;
  // The open code stays 0 here, so the wait ended in success and the path stands alone.
  OpenAccount* waited_then_opened = found_at("/bbs/DATA/LASTON.DAT");
  waited_then_opened->waited = true;
  OpenAccount* nowhere = stopped(account_of("\\NOWHERE\\DATA\\history.dat", 3, runtime::rule_rooted), "NOWHERE",
                                 runtime::fault_missing, "/");
  nowhere->found.searched = true;
  // Searched like the one above, but this walk got past RG and stopped inside /bbs/RG, so the
  // words can name that directory.
  OpenAccount* partial = stopped(account_of("C:\\RG\\DATA\\history.dat", 3, runtime::rule_drive), "DATA",
                                 runtime::fault_missing, "/bbs/RG");
  partial->found.searched = true;
  // A name the data path could not make: nothing was walked, whatever an earlier look left.
  OpenAccount* unnamed = found_at("/bbs/RG/RENEGADE.DAT");
  // The path set just before is missing from the expected words, so a describe that still showed
  // it would fail.
  runtime::note_unnamed(*unnamed);
  // Two patterns run through the rows. When the walk succeeded, the words are the host path, then
  // a colon and the cause if there is one; a followed link adds none, even with open code 5. When
  // the walk stopped, the asked name comes first in backquotes, unless the part it stopped at is
  // the whole name: history.dat alone gives just "no history.dat (any case) in /bbs/DATA". The
  // last row notes no stop at all, so its words rest on the rule and the code.
  std::vector<Case> cases = {
      {"found", found_at("/bbs/DATA/HISTORY.DAT"), "/bbs/DATA/HISTORY.DAT"},
      {"no name made", unnamed, "the data path and its name pass 255 characters or hold a NUL"},
      {"a lease waited out is no cause", waited_then_opened, "/bbs/DATA/LASTON.DAT"},
      {"another user's link in the file's place", with_link(found_at("/bbs/DATA/LASTON.DAT", 5), false),
       "/bbs/DATA/LASTON.DAT: another user's link, refused"},
      {"a link of the user's own, followed, then a read-only file",
       with_link(found_at("/bbs/DATA/LASTON.DAT", 5), true), "/bbs/DATA/LASTON.DAT"},
      {"a loop at the file", loop, "/bbs/DATA/LASTON.DAT: a loop of links"},
      {"a second name", names, "/bbs/DATA/LASTON.DAT: 2 names (hard links)"},
      {"held past the bound", waited, "/bbs/DATA/LASTON.DAT: " + held},
      {"held past the bound, its facts told", held_told, "/bbs/DATA/LASTON.DAT: " + held},
      // The causes the file's facts give, in the words of --check's why: line.
      {"a read-only file system", read_only_fs, "/bbs/DATA/LASTON.DAT: a read-only file system"},
      {"no write bit", no_write_bit, "/bbs/DATA/LASTON.DAT: no write bit at all"},
      {"missing in its directory", stopped(account_of("history.dat", 2), "history.dat", runtime::fault_missing,
                                           "/bbs/DATA"),
       "no history.dat (any case) in /bbs/DATA"},
      // The data path without its final separator: the name the run asks for, in the directory above.
      {"a data path without its separator", stopped(account_of("DATAhistory.dat", 2), "DATAhistory.dat",
                                                    runtime::fault_missing, "/bbs"),
       "no DATAhistory.dat (any case) in /bbs"},
      {"a directory missing on the way", stopped(account_of("DATA\\history.dat", 3), "DATA", runtime::fault_missing,
                                                 "/bbs"),
       "`DATA\\history.dat`: no DATA (any case) in /bbs"},
      {"a file where a directory is needed", stopped(account_of("DATA\\history.dat", 3), "DATA",
                                                     runtime::fault_not_directory, "/bbs"),
       "`DATA\\history.dat`: DATA in /bbs is no directory"},
      {"a directory that cannot be listed", stopped(account_of("DATA\\history.dat", 5), "history.dat",
                                                    runtime::fault_unlisted, "/bbs/DATA"),
       "`DATA\\history.dat`: /bbs/DATA cannot be listed to find history.dat in any case"},
      {"the file alone in a directory that cannot be listed", stopped(account_of("laston.dat", 5), "laston.dat",
                                                                      runtime::fault_unlisted, "/bbs"),
       "/bbs cannot be listed to find laston.dat in any case"},
      {"a loop of links on the way", stopped(account_of("DATA\\history.dat", 3), "DATA", runtime::fault_loop, "/bbs"),
       "`DATA\\history.dat`: a loop of links at DATA in /bbs"},
      {"another user's link on the way", stopped(account_of("DATA\\history.dat", 5), "DATA",
                                                 runtime::fault_refused_link, "/bbs"),
       "`DATA\\history.dat`: another user's link at DATA in /bbs"},
      {"a look that failed", stopped(account_of("DATA\\history.dat", 162), "DATA", runtime::fault_look, "/bbs"),
       "`DATA\\history.dat`: DATA in /bbs cannot be looked at"},
      {"too long", stopped(account_of("DATA\\history.dat", 3), "DATA", runtime::fault_too_long, "/bbs"),
       "`DATA\\history.dat`: too long a path"},
      {"the search's best partial match", partial, "`C:\\RG\\DATA\\history.dat`: no DATA (any case) in /bbs/RG"},
      {"no share", account_of("\\\\SERVER\\SHARE\\history.dat", 3, runtime::rule_unc),
       "`\\\\SERVER\\SHARE\\history.dat`: no share of that name"},
  };
  for (const Case& c : cases) EXPECT_EQ(words(*c.account), c.said) << c.name;
  // Nowhere at or above here: the current directory, as the host gives it.
  std::string nowhere_said = words(*nowhere);
  // rfind with position 0 can match only at the very start, so this is a test for a prefix. The
  // current directory differs from run to run, which keeps this account out of the table; only its
  // leading slash is certain.
  EXPECT_EQ(nowhere_said.rfind("`\\NOWHERE\\DATA\\history.dat`: nowhere at or above /", 0), 0u) << nowhere_said;
  EXPECT_NE(nowhere_said.find(" holds its directories"), std::string::npos) << nowhere_said;
}

}  // namespace

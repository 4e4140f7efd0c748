// One story of each stop: for every kind of broken tree a run can meet, a real run and --check in
// the same tree. The failure line says where and why the run stopped; --check's lines for that
// file carry those same words, each part of them as the line has it, with the same code, and its
// verdict ends as the run did. Neither
// changes anything but ERROR.LOG, and nothing outside the tree (another copy behind a link).
#include <ftw.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/e2e_bbs.h"
#include "tests/e2e/lease_holder.h"
#include "tests/e2e/process_runs.h"
#include "tests/support/bbs_fixture.h"

namespace {

constexpr uid_t nobody = 65534;

// Whom the runs are made as: the test's own user; a user without root's rights (nobody when the
// test runs as root), where the stop is a permission; root itself, where another user's link is
// what stops it.
enum class As { self, unprivileged, root };

struct Stop {
  const char* name;
  const char* program;
  As as;
  // Breaks the tree; other is a directory outside it, for a copy that a link may lead to.
  std::function<void(e2e::Bbs&, const std::string& other)> spoil;
  int exit_code;
  const char* file;  // the BBS's name for the file the run stops at, as the failure line names it
  const char* cause;  // words the failure line must give for why it stopped there
  bool second_names_refused = false;  // only where the host lets users link files they may not write
};

void PrintTo(const Stop& s, std::ostream* os) { *os << s.name; }

std::string in_data(const e2e::Bbs& b, const char* name) { return b.data + "/" + name; }

void link_owned_by_nobody(const std::string& target, const std::string& path) {
  std::remove(path.c_str());
  ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0) << std::strerror(errno);
  ASSERT_EQ(lchown(path.c_str(), nobody, nobody), 0) << std::strerror(errno);
}

// A copy of the data directory that only root can reach, for the links that lead out of the tree.
void root_only_copy(const e2e::Bbs& b, const std::string& other) {
  ASSERT_EQ(chmod(other.c_str(), 0700), 0);
  ASSERT_EQ(mkdir((other + "/DATA").c_str(), 0755), 0);
  write_file(other + "/DATA/HISTORY.DAT", b.history);
  write_file(other + "/DATA/LASTON.DAT", b.laston);
}

std::vector<Stop> stops() {
  return {
      {"file_missing", "torvane", As::self, [](e2e::Bbs& b, const std::string&) {
         ASSERT_EQ(unlink(in_data(b, "HISTORY.DAT").c_str()), 0);
       }, 2, "history.dat", "no history.dat (any case) in"},
      {"directory_missing", "torvane", As::self, [](e2e::Bbs& b, const std::string&) {
         ASSERT_EQ(rename(b.data.c_str(), (b.main + "/DATA.OLD").c_str()), 0);
       }, 3, "history.dat", "no DATA (any case) in"},
      {"not_a_directory", "torvane", As::self, [](e2e::Bbs& b, const std::string&) {
         ASSERT_EQ(rename(b.data.c_str(), (b.main + "/DATA.OLD").c_str()), 0);
         write_file(b.data, "a file where the data directory belongs\r\n");
       }, 3, "history.dat", "is no directory"},
      // Searchable but not listable, and the files in upper case: whether history.dat is there in
      // another case cannot be known.
      {"directory_unlisted", "torvane", As::unprivileged, [](e2e::Bbs& b, const std::string&) {
         ASSERT_EQ(chmod(b.data.c_str(), 0311), 0);
       }, 5, "history.dat", "cannot be listed"},
      {"file_link_loop", "torvane", As::self, [](e2e::Bbs& b, const std::string&) {
         ASSERT_EQ(unlink(in_data(b, "LASTON.DAT").c_str()), 0);
         ASSERT_EQ(symlink("LASTON.DAT", in_data(b, "LASTON.DAT").c_str()), 0);
       }, 3, "laston.dat", "a loop of links"},
      {"directory_link_loop", "torvane", As::self, [](e2e::Bbs& b, const std::string&) {
         ASSERT_EQ(rename(b.data.c_str(), (b.main + "/DATA.OLD").c_str()), 0);
         ASSERT_EQ(symlink("DATA", b.data.c_str()), 0);
       }, 3, "history.dat", "a loop of links at DATA"},
      // A data path without its final backslash: C:\RG\DATA joined with history.dat.
      {"path_without_separator", "torvane", As::self, [](e2e::Bbs& b, const std::string&) {
         write_file(b.main + "/RENEGADE.DAT", testing_support::system_record("C:\\RG\\DATA", 7));
       }, 2, "history.dat", "no DATAhistory.dat (any case)"},
      {"file_read_only", "torvane", As::unprivileged, [](e2e::Bbs& b, const std::string&) {
         ASSERT_EQ(chmod(in_data(b, "LASTON.DAT").c_str(), 0444), 0);
       }, 5, "laston.dat", "no write bit at all"},
      {"another_users_file_link", "torvane", As::root, [](e2e::Bbs& b, const std::string& other) {
         root_only_copy(b, other);
         link_owned_by_nobody(other + "/DATA/LASTON.DAT", in_data(b, "LASTON.DAT"));
       }, 5, "laston.dat", "another user's link, refused"},
      // Another user renamed DATA and planted a link to a copy only root can reach.
      {"another_users_directory_link", "torvane", As::root, [](e2e::Bbs& b, const std::string& other) {
         root_only_copy(b, other);
         ASSERT_EQ(rename(b.data.c_str(), (b.main + "/DATA.OLD").c_str()), 0);
         link_owned_by_nobody(other + "/DATA", b.data);
       }, 5, "history.dat", "another user's link at DATA"},
      // A data path so long that the names joined to it would pass 255 characters.
      {"name_too_long", "torvane", As::self, [](e2e::Bbs& b, const std::string&) {
         write_file(b.main + "/RENEGADE.DAT", testing_support::system_record("C:\\RG\\" + std::string(240, 'D') + "\\", 7));
       }, 3, "history.dat", "pass 255 characters"},
      // A second name of laston.dat, which another user could have made where the host allows it.
      {"second_name", "torvane", As::self, [](e2e::Bbs& b, const std::string& other) {
         ASSERT_EQ(link(in_data(b, "LASTON.DAT").c_str(), (other + "/LASTON.DAT").c_str()), 0) << std::strerror(errno);
       }, 5, "laston.dat", "2 names (hard links)", true},
      {"kelpward_file_read_only", "kelpward", As::unprivileged, [](e2e::Bbs& b, const std::string&) {
         ASSERT_EQ(chmod(in_data(b, "LASTON.DAT").c_str(), 0444), 0);
       }, 5, "laston.dat", "no write bit at all"},
  };
}

int give_to_nobody(const char* path, const struct stat*, int, FTW*) { return lchown(path, nobody, nobody); }

// The parts of a failure line "tool: file (where): code N (...)...; try tool --check".
struct FailureLine {
  std::string file, where, code;
};

bool parse_failure_line(const std::string& output, const std::string& tool, FailureLine& f) {
  std::string start = tool + ": ";
  // The last such text: after the panel, on the row the run left the cursor on.
  size_t at = output.rfind(start);
  if (at == std::string::npos) return false;
  size_t end = output.find('\n', at);
  std::string line = output.substr(at, end == std::string::npos ? std::string::npos : end - at);
  size_t open = line.find(" (", start.size());
  size_t close = line.find("): code ", open);
  if (open == std::string::npos || close == std::string::npos) return false;
  f.file = line.substr(start.size(), open - start.size());
  f.where = line.substr(open + 2, close - open - 2);
  size_t code_end = line.find(';', close);
  f.code = line.substr(close + 3, code_end == std::string::npos ? std::string::npos : code_end - close - 3);
  return true;
}

// The lines of output that hold every one of parts.
std::vector<std::string> lines_holding(const std::string& output, const std::vector<std::string>& parts) {
  std::vector<std::string> found;
  for (const std::string& line : e2e::lines_of(output)) {
    bool all = true;
    for (const std::string& p : parts) all = all && line.find(p) != std::string::npos;
    if (all) found.push_back(line);
  }
  return found;
}

// --check's lines about file: its own, and those of the data directory its name leads through.
std::string check_lines_of(const std::string& output, const std::string& file) {
  std::string mine;
  for (const std::string& line : lines_holding(output, {": "}))
    if (line.rfind(file + ": ", 0) == 0 || line.rfind("data directory: ", 0) == 0) mine += line + "\n";
  return mine;
}

// The describer's words of the failure line, each part between its ": " separators (the place,
// then each cause), that no line of --check about the file holds; "" when all are there.
std::string words_missing(const std::string& where, const std::string& check_lines) {
  std::string missing;
  size_t from = 0;
  for (;;) {
    size_t sep = where.find(": ", from);
    std::string part = where.substr(from, sep == std::string::npos ? std::string::npos : sep - from);
    if (check_lines.find(part) == std::string::npos) missing += "\"" + part + "\" ";
    if (sep == std::string::npos) return missing;
    from = sep + 2;
  }
}

struct SameWords : ::testing::TestWithParam<Stop> {
  void SetUp() override {
    std::string missing = e2e::missing_dependency();
    if (!missing.empty()) FAIL() << missing;
    if (GetParam().as == As::root && geteuid() != 0) GTEST_SKIP() << "needs root, to give a link to another user";
    if (GetParam().second_names_refused && read_file("/proc/sys/fs/protected_hardlinks") != "0\n")
      GTEST_SKIP() << "fs.protected_hardlinks is not 0 here: a second name is used as the file, not refused";
    e2e::make_bbs(bbs);
    other = std::string(bbs.temp.path) + "/other";
    ASSERT_EQ(mkdir(other.c_str(), 0755), 0);
  }
  void TearDown() override { e2e::remove_bbs(bbs); }

  e2e::ProcessResult run(const std::vector<std::string>& args) {
    const Stop& s = GetParam();
    bool torvane = std::string(s.program) == "torvane";
    e2e::ProcessPlan plan = e2e::process_plan(s.program, torvane ? bbs.main : bbs.data, "yy", e2e::sunday_0007);
    plan.args = args;
    if (s.as == As::unprivileged && geteuid() == 0) plan.run_as_uid = plan.run_as_gid = nobody;
    e2e::ProcessResult r = e2e::run_process(plan);
    EXPECT_EQ(r.failure, "") << r.output;
    EXPECT_TRUE(r.exited) << "signal " << r.signal;
    return r;
  }

  e2e::Bbs bbs;
  std::string other;
};

TEST_P(SameWords, TheFailureLineAndTheCheckTellTheSameStop) {
  const Stop& s = GetParam();
  ASSERT_NO_FATAL_FAILURE(s.spoil(bbs, other));
  if (s.as == As::unprivileged && geteuid() == 0) {
    ASSERT_EQ(nftw(bbs.temp.path, give_to_nobody, 16, FTW_PHYS), 0);
  }
  e2e::Tree before = e2e::tree_of(bbs.temp.path);

  e2e::ProcessResult ran = run({});
  EXPECT_EQ(ran.exit_code, s.exit_code) << ran.output;
  FailureLine line;
  ASSERT_TRUE(parse_failure_line(ran.output, s.program, line)) << "no failure line in:\n" << ran.output;
  EXPECT_EQ(line.file, s.file) << ran.output;
  EXPECT_NE(line.where.find(s.cause), std::string::npos) << "no \"" << s.cause << "\" in: " << line.where;
  EXPECT_EQ(line.code.rfind("code " + std::to_string(s.exit_code) + " (", 0), 0u) << ran.output;

  e2e::ProcessResult checked = run({"--check"});
  EXPECT_EQ(checked.exit_code, s.exit_code) << checked.output;
  // The check's lines for the file: the failure line's own words for where and why, and its code.
  std::string mine = check_lines_of(checked.output, s.file);
  EXPECT_EQ(words_missing(line.where, mine), "")
      << "the failure line says \"" << line.where << "\"; --check says of " << s.file << ":\n" << mine;
  EXPECT_NE(mine.find(line.code), std::string::npos) << mine;
  EXPECT_FALSE(lines_holding(checked.output, {"verdict: ", line.code}).empty()) << checked.output;

  // Only the report was added; nothing else here or behind a link changed.
  e2e::Tree after = e2e::tree_of(bbs.temp.path);
  after.erase("/RG/ERROR.LOG");
  EXPECT_EQ(e2e::tree_difference(before, after), "");
}

INSTANTIATE_TEST_SUITE_P(Stops, SameWords, ::testing::ValuesIn(stops()),
                         [](const ::testing::TestParamInfo<Stop>& i) { return std::string(i.param.name); });

// Another program's hold on laston.dat (a read lease never given back): the run waits out the
// bound and stops with 5, and both say that laston.dat was held.
struct SameWordsOfAHold : e2e::BbsTest<::testing::Test> {};

TEST_F(SameWordsOfAHold, TheFailureLineAndTheCheckNameTheHold) {
  e2e::LeaseHolder holder(bbs.data + "/LASTON.DAT", -1);
  ASSERT_EQ(holder.error(), 0) << "F_SETLEASE: " << std::strerror(holder.error());
  e2e::ProcessPlan plan = e2e::process_plan("torvane", bbs.main, "yy", e2e::sunday_0007);
  e2e::ProcessResult ran = e2e::run_process(plan);
  ASSERT_EQ(ran.failure, "") << ran.output;
  EXPECT_EQ(ran.exit_code, 5) << ran.output;
  FailureLine line;
  ASSERT_TRUE(parse_failure_line(ran.output, "torvane", line)) << ran.output;
  EXPECT_EQ(line.file, "laston.dat");
  EXPECT_NE(line.where.find("another program"), std::string::npos) << ran.output;
  plan.args = {"--check"};
  e2e::ProcessResult checked = e2e::run_process(plan);
  EXPECT_EQ(checked.exit_code, 5) << checked.output;
  std::string mine = check_lines_of(checked.output, "laston.dat");
  EXPECT_EQ(words_missing(line.where, mine), "")
      << "the failure line says \"" << line.where << "\"; --check says of laston.dat:\n" << mine;
  EXPECT_NE(mine.find(line.code), std::string::npos) << mine;
}

}  // namespace

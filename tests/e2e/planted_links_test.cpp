// Links in the BBS tree, made by the test in a world-writable directory that is not sticky and
// given to another user with lchown: a run as root follows none of them, reads and writes nothing
// behind them, and ends with 5 (105 when it is ERROR.LOG's); root's own links are followed, one
// after another. A written file that turns out to be a block device is refused as well.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>

#include "tests/e2e/e2e_bbs.h"
#include "tests/e2e/process_runs.h"
#include "tests/support/bbs_fixture.h"

namespace {

constexpr uid_t other_user = 65534;  // nobody
constexpr gid_t other_group = 65534;

enum class Place { main, data };

struct PlantedCase {
  const char* name;
  const char* program;
  Place place;
  const char* entry;   // replaced by the planted link
  bool history_gone;   // so that the run fails and writes a report
  int code;
  bool report;         // ERROR.LOG holds one report of the code; else the standard message shows
};

void PrintTo(const PlantedCase& c, std::ostream* os) { *os << c.name; }

const PlantedCase planted_cases[] = {
    {"SetupFile", "torvane", Place::main, "TORVANE.CFG", false, 5, true},
    {"SystemRecord", "torvane", Place::main, "RENEGADE.DAT", false, 5, true},
    {"History", "torvane", Place::data, "HISTORY.DAT", false, 5, true},
    {"Laston", "torvane", Place::data, "LASTON.DAT", false, 5, true},
    // Each of the 15 appends is refused: the report is lost and nothing reaches the file behind.
    {"ErrorLog", "torvane", Place::main, "ERROR.LOG", true, 105, false},
    {"KelpwardLaston", "kelpward", Place::data, "LASTON.DAT", false, 5, false},
};

// What a run as root could reach through a link: a file of root's, outside the tree, mode 600.
const std::string secret = std::string("root's own first line\r\nsecond\r\n") + std::string(9600, 's');

// Runs of the real programs in the sample tree, answered Y, Y.
struct TreeRuns : e2e::BbsTest<::testing::Test> {
  e2e::ProcessResult run(const char* program, const std::vector<std::string>& args = {}) {
    bool torvane = std::string(program) == "torvane";
    e2e::ProcessPlan plan = e2e::process_plan(program, torvane ? bbs.main : bbs.data, "yy", e2e::sunday_0007);
    plan.args = args;
    plan.timeout_ms = 12000;
    return e2e::run_process(plan);
  }
};

struct LinkTest : TreeRuns {
  void SetUp() override {
    TreeRuns::SetUp();
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to give a link to another user (lchown)";
    // World-writable and not sticky, as a careless group-writable tree is for its group.
    ASSERT_EQ(chmod(bbs.main.c_str(), 0777), 0);
    ASSERT_EQ(chmod(bbs.data.c_str(), 0777), 0);
    secret_path = std::string(bbs.temp.path) + "/secret";
    write_file(secret_path, secret);
    ASSERT_EQ(chmod(secret_path.c_str(), 0600), 0);
  }

  // A link at path to target, owned by owner.
  void link_as(const std::string& target, const std::string& path, uid_t owner, gid_t group) {
    std::remove(path.c_str());
    ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0) << std::strerror(errno);
    ASSERT_EQ(lchown(path.c_str(), owner, group), 0) << std::strerror(errno);
  }

  // The secret's bytes and times as they were.
  void expect_secret_untouched(const struct stat& before) {
    EXPECT_EQ(read_file(secret_path), secret);
    struct stat now {};
    ASSERT_EQ(stat(secret_path.c_str(), &now), 0);
    EXPECT_EQ(now.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(now.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(now.st_size, before.st_size);
  }

  std::string secret_path;
};

struct PlantedLink : LinkTest, ::testing::WithParamInterface<PlantedCase> {};

TEST_P(PlantedLink, IsRefusedAndNothingBehindItIsReadOrWritten) {
  const PlantedCase& c = GetParam();
  std::string path = (c.place == Place::main ? bbs.main : bbs.data) + "/" + c.entry;
  ASSERT_NO_FATAL_FAILURE(link_as(secret_path, path, other_user, other_group));
  if (c.history_gone) {
    ASSERT_EQ(std::remove((bbs.data + "/HISTORY.DAT").c_str()), 0);
  }
  struct stat before {};
  ASSERT_EQ(stat(secret_path.c_str(), &before), 0);

  e2e::ProcessResult r = run(c.program);
  ASSERT_EQ(r.failure, "") << r.output;
  ASSERT_TRUE(r.exited) << "signal " << r.signal;
  EXPECT_EQ(r.exit_code, c.code) << r.output;
  expect_secret_untouched(before);
  EXPECT_EQ(r.output.find("root's own"), std::string::npos) << r.output;

  struct stat st {};
  ASSERT_EQ(lstat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced";
  if (std::string(c.entry) != "HISTORY.DAT" && !c.history_gone) {
    EXPECT_EQ(read_file(bbs.data + "/HISTORY.DAT"), bbs.history);
  }
  if (std::string(c.entry) != "LASTON.DAT") {
    EXPECT_EQ(read_file(bbs.data + "/LASTON.DAT"), bbs.laston);
  }
  if (c.report) {
    std::string problem;
    EXPECT_EQ(e2e::whole_reports(read_file(bbs.main + "/ERROR.LOG"), c.code, "DOS ERROR      File access denied",
                                 &problem),
              1);
    EXPECT_EQ(problem, "");
  } else {
    char message[32];
    std::snprintf(message, sizeof message, "Runtime error %03d at ", c.code);
    EXPECT_NE(r.output.find(message), std::string::npos) << r.output;
  }
}

INSTANTIATE_TEST_SUITE_P(Files, PlantedLink, ::testing::ValuesIn(planted_cases),
                         [](const ::testing::TestParamInfo<PlantedCase>& i) { return std::string(i.param.name); });

// --check names the link, its owner and its target, and predicts the refusal; it shows nothing of
// what lies behind.
TEST_F(LinkTest, CheckNamesTheLinkAndPredictsTheRefusal) {
  ASSERT_NO_FATAL_FAILURE(link_as(secret_path, bbs.main + "/TORVANE.CFG", other_user, other_group));
  e2e::ProcessResult r = run("torvane", {"--check"});
  ASSERT_TRUE(r.exited) << r.output;
  EXPECT_EQ(r.exit_code, 5) << r.output;
  EXPECT_NE(r.output.find("torvane.cfg: a symbolic link owned by uid 65534 (nobody) to " + secret_path +
                          "\ntorvane.cfg: another user's link, refused, and nothing is read through it:"),
            std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("verdict: a run would fail at torvane.cfg with code 5"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("root's own"), std::string::npos) << r.output;

  ASSERT_NO_FATAL_FAILURE(link_as(secret_path, bbs.data + "/LASTON.DAT", other_user, other_group));
  r = run("kelpward", {"--check"});
  ASSERT_TRUE(r.exited) << r.output;
  EXPECT_EQ(r.exit_code, 5) << r.output;
  EXPECT_NE(r.output.find("laston.dat: a symbolic link owned by uid 65534 (nobody) to " + secret_path),
            std::string::npos)
      << r.output;
}

// Root's links are followed as they always were: the first of a chain and the second.
TEST_F(LinkTest, RootsOwnLinksAreFollowedAlongAChain) {
  std::string real = std::string(bbs.temp.path) + "/laston.real";
  write_file(real, bbs.laston);
  std::string middle = bbs.data + "/laston.middle";
  ASSERT_NO_FATAL_FAILURE(link_as(real, middle, 0, 0));
  ASSERT_NO_FATAL_FAILURE(link_as("laston.middle", bbs.data + "/LASTON.DAT", 0, 0));

  e2e::ProcessResult r = run("torvane");
  ASSERT_TRUE(r.exited) << r.output;
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(read_file(real), e2e::sunday_record(e2e::fixture_sysop) + bbs.laston);
  EXPECT_EQ(read_file(bbs.data + "/HISTORY.DAT"), e2e::history_counted(bbs, 1));

  r = run("torvane", {"--check"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(r.output.find("laston.dat: which is a symbolic link owned by uid 0 (root) to " + real +
                          ": a run follows it"),
            std::string::npos)
      << r.output;
}

// A chain is judged link by link: root's first link does not vouch for another user's second.
TEST_F(LinkTest, AnotherUsersLinkSecondInAChainIsRefused) {
  ASSERT_NO_FATAL_FAILURE(link_as(secret_path, bbs.data + "/planted", other_user, other_group));
  ASSERT_NO_FATAL_FAILURE(link_as("planted", bbs.data + "/LASTON.DAT", 0, 0));
  struct stat before {};
  ASSERT_EQ(stat(secret_path.c_str(), &before), 0);
  for (const char* program : {"torvane", "kelpward"}) {
    SCOPED_TRACE(program);
    e2e::ProcessResult r = run(program);
    ASSERT_TRUE(r.exited) << r.output;
    EXPECT_EQ(r.exit_code, 5) << r.output;
    expect_secret_untouched(before);
  }
  EXPECT_EQ(read_file(bbs.data + "/HISTORY.DAT"), bbs.history);
}

// A written file must be a regular file or a character device: a block device behind root's own
// link is refused, while /dev/null still takes the record (odd_files_test).
TEST_F(LinkTest, ABlockDeviceIsNeverWritten) {
  std::string node = std::string(bbs.temp.path) + "/block";
  ASSERT_EQ(mknod(node.c_str(), S_IFBLK | 0600, makedev(7, 7)), 0) << std::strerror(errno);
  ASSERT_NO_FATAL_FAILURE(link_as(node, bbs.data + "/LASTON.DAT", 0, 0));
  for (const char* program : {"torvane", "kelpward"}) {
    SCOPED_TRACE(program);
    e2e::ProcessResult r = run(program);
    ASSERT_TRUE(r.exited) << r.output;
    EXPECT_EQ(r.exit_code, 5) << r.output;
  }
  EXPECT_EQ(read_file(bbs.data + "/HISTORY.DAT"), bbs.history);
  EXPECT_EQ(read_file(bbs.main + "/RENEGADE.DAT"), bbs.renegade);
}

// Another user renames DATA and plants a link DATA -> another BBS's data directory, one that
// only root can reach: a run as root follows no link on the way to its files either, so it ends
// with 5 at history.dat and writes nothing of that copy; --check foresees the same.
TEST_F(LinkTest, AnotherUsersLinkInTheDirectoryPartIsRefused) {
  std::string other = std::string(bbs.temp.path) + "/other";
  ASSERT_EQ(mkdir(other.c_str(), 0700), 0);
  ASSERT_EQ(mkdir((other + "/DATA").c_str(), 0755), 0);
  write_file(other + "/DATA/HISTORY.DAT", bbs.history);
  write_file(other + "/DATA/LASTON.DAT", bbs.laston);
  ASSERT_EQ(std::rename(bbs.data.c_str(), (bbs.data + ".moved").c_str()), 0);
  ASSERT_NO_FATAL_FAILURE(link_as(other + "/DATA", bbs.data, other_user, other_group));
  e2e::Tree before = e2e::tree_of(other);

  e2e::ProcessResult r = run("torvane");
  ASSERT_TRUE(r.exited) << r.output;
  EXPECT_EQ(r.exit_code, 5) << r.output;
  EXPECT_EQ(e2e::tree_difference(before, e2e::tree_of(other)), "");
  EXPECT_NE(r.output.find("torvane: history.dat (`C:\\RG\\DATA\\history.dat`: another user's link at DATA in " +
                          bbs.main + "): code 5 (DOS ERROR, File access denied)"),
            std::string::npos)
      << r.output;
  std::string problem;
  EXPECT_EQ(e2e::whole_reports(read_file(bbs.main + "/ERROR.LOG"), 5, "DOS ERROR      File access denied", &problem), 1);
  EXPECT_EQ(problem, "");

  r = run("torvane", {"--check"});
  ASSERT_TRUE(r.exited) << r.output;
  EXPECT_EQ(r.exit_code, 5) << r.output;
  EXPECT_NE(r.output.find("verdict: a run would fail at history.dat with code 5"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("data directory: `C:\\RG\\DATA\\history.dat`: another user's link at DATA in " + bbs.main +
                          ": code 5"),
            std::string::npos)
      << r.output;
  EXPECT_EQ(e2e::tree_difference(before, e2e::tree_of(other)), "");
}

// Root in another user's tree: --check says that user's data path decides where a root run writes,
// and how to run as that user; in root's own tree it says nothing of it.
TEST_F(LinkTest, CheckNotesARootRunInAnotherUsersTree) {
  e2e::ProcessResult r = run("torvane", {"--check"});
  ASSERT_TRUE(r.exited) << r.output;
  EXPECT_EQ(r.output.find("this run is root's"), std::string::npos) << r.output;
  ASSERT_EQ(lchown(bbs.main.c_str(), other_user, other_group), 0) << std::strerror(errno);
  r = run("torvane", {"--check"});
  ASSERT_TRUE(r.exited) << r.output;
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(r.output.find("\nnote: the main directory belongs to uid 65534 (nobody), and this run is root's\n"
                          "note: that user's data path decides where a root run writes; run as that user: "
                          "`runuser -u nobody -- torvane`\n"),
            std::string::npos)
      << r.output;
}

// One cap of 40 links for a file's whole walk: 25 links to reach the data directory and 15 more
// to reach laston.dat are 40 and work; one more is a loop of links (3), though each part alone
// stays below the cap.
TEST_F(TreeRuns, FortyLinksInAllAreTheCapForAFilesWholeWalk) {
  const std::string real_data = std::string(bbs.temp.path) + "/data.real";
  ASSERT_EQ(std::rename(bbs.data.c_str(), real_data.c_str()), 0);
  // A chain of count links named prefix1 .. prefixN in dir, the last to target; returns the first.
  auto chain = [](const std::string& dir, const std::string& prefix, int count, const std::string& target) {
    std::string next = target;
    for (int i = count; i >= 1; --i) {
      std::string name = dir + "/" + prefix + std::to_string(i);
      EXPECT_EQ(symlink(next.c_str(), name.c_str()), 0) << name;
      next = name;
    }
    return next;
  };
  ASSERT_EQ(symlink(chain(bbs.temp.path, "d", 24, real_data).c_str(), bbs.data.c_str()), 0);
  const std::string real_laston = real_data + "/laston.real";
  ASSERT_EQ(std::rename((real_data + "/LASTON.DAT").c_str(), real_laston.c_str()), 0);
  ASSERT_EQ(symlink(chain(real_data, "f", 14, real_laston).c_str(), (real_data + "/LASTON.DAT").c_str()), 0);
  e2e::ProcessResult r = run("torvane");
  ASSERT_TRUE(r.exited) << r.output;
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(read_file(real_laston), e2e::sunday_record(e2e::fixture_sysop) + bbs.laston);

  // One link more on the file's side: 41.
  const std::string first = real_data + "/f1";
  ASSERT_EQ(std::rename(first.c_str(), (real_data + "/f0").c_str()), 0);
  ASSERT_EQ(symlink((real_data + "/f0").c_str(), first.c_str()), 0);
  write_file(real_laston, bbs.laston);
  r = run("torvane");
  ASSERT_TRUE(r.exited) << r.output;
  EXPECT_EQ(r.exit_code, 3) << r.output;
  EXPECT_EQ(read_file(real_laston), bbs.laston);
}

// Root's own link in the directory part is followed, as root's links always are.
TEST_F(LinkTest, RootsOwnLinkInTheDirectoryPartIsFollowed) {
  std::string elsewhere = std::string(bbs.temp.path) + "/DATA.real";
  ASSERT_EQ(std::rename(bbs.data.c_str(), elsewhere.c_str()), 0);
  ASSERT_NO_FATAL_FAILURE(link_as(elsewhere, bbs.data, 0, 0));
  e2e::ProcessResult r = run("torvane");
  ASSERT_TRUE(r.exited) << r.output;
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(read_file(elsewhere + "/LASTON.DAT"), e2e::sunday_record(e2e::fixture_sysop) + bbs.laston);
  EXPECT_EQ(read_file(elsewhere + "/HISTORY.DAT"), e2e::history_counted(bbs, 1));
}

// Root's link DATA/LASTON.DAT -> <shared>/sub/laston.dat, and another user who can write
// <shared> replaces sub with a link to a directory only root can reach: the walk of the link's
// target judges that link too, and refuses it.
TEST_F(LinkTest, AnotherUsersLinkInsideRootsLinkTargetIsRefused) {
  std::string shared = std::string(bbs.temp.path) + "/shared";
  ASSERT_EQ(mkdir(shared.c_str(), 0777), 0);
  ASSERT_EQ(chmod(shared.c_str(), 0777), 0);
  ASSERT_EQ(mkdir((shared + "/sub").c_str(), 0755), 0);
  write_file(shared + "/sub/laston.dat", bbs.laston);
  ASSERT_NO_FATAL_FAILURE(link_as(shared + "/sub/laston.dat", bbs.data + "/LASTON.DAT", 0, 0));
  // First as root left it: followed.
  e2e::ProcessResult r = run("kelpward", {"--check"});
  ASSERT_TRUE(r.exited) << r.output;
  EXPECT_EQ(r.exit_code, 0) << r.output;

  std::string root_only = std::string(bbs.temp.path) + "/root-only";
  ASSERT_EQ(mkdir(root_only.c_str(), 0700), 0);
  write_file(root_only + "/laston.dat", bbs.laston);
  ASSERT_EQ(std::rename((shared + "/sub").c_str(), (shared + "/sub.old").c_str()), 0);
  ASSERT_NO_FATAL_FAILURE(link_as(root_only, shared + "/sub", other_user, other_group));
  e2e::Tree before = e2e::tree_of(root_only);
  for (const char* program : {"torvane", "kelpward"}) {
    SCOPED_TRACE(program);
    r = run(program);
    ASSERT_TRUE(r.exited) << r.output;
    EXPECT_EQ(r.exit_code, 5) << r.output;
    EXPECT_EQ(e2e::tree_difference(before, e2e::tree_of(root_only)), "");
  }
  EXPECT_EQ(read_file(bbs.data + "/HISTORY.DAT"), bbs.history);
}

// A second name of laston.dat, ERROR.LOG and torvane.cfg, made by the run's own user, through the
// real programs under this machine's own fs.protected_hardlinks: at 1 a run uses the files as
// they are and --check names the second name; at 0 both refuse them (unit tests set the rule
// both ways: ASecondNameIsRefusedWhereTheHostLetsUsersLinkOthersFiles).
struct HardLinks : TreeRuns {};

TEST_F(HardLinks, ASecondNameIsUsedOrRefusedAsTheHostsRuleSays) {
  std::string value = read_file("/proc/sys/fs/protected_hardlinks");
  if (value.empty()) GTEST_SKIP() << "no /proc/sys/fs/protected_hardlinks here";
  const bool protected_links = value[0] == '1';
  std::string other = std::string(bbs.temp.path) + "/laston.other";
  ASSERT_EQ(link((bbs.data + "/LASTON.DAT").c_str(), other.c_str()), 0) << std::strerror(errno);

  e2e::ProcessResult r = run("torvane", {"--check"});
  ASSERT_TRUE(r.exited) << r.output;
  if (protected_links) {
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_NE(r.output.find("laston.dat: 2 names (hard links); fs.protected_hardlinks is 1: used as it is\n"),
              std::string::npos)
        << r.output;
  } else {
    EXPECT_EQ(r.exit_code, 5) << r.output;
    EXPECT_NE(r.output.find("laston.dat: 2 names (hard links); here any user may link a file: refused: code 5"),
              std::string::npos)
        << r.output;
  }
  r = run("torvane");
  ASSERT_TRUE(r.exited) << r.output;
  EXPECT_EQ(r.exit_code, protected_links ? 0 : 5) << r.output;
  EXPECT_EQ(read_file(other), protected_links ? e2e::sunday_record(e2e::fixture_sysop) + bbs.laston : bbs.laston);

  // ERROR.LOG with a second name, after a failing run: appended to, or refused (105).
  ASSERT_EQ(std::remove((bbs.data + "/HISTORY.DAT").c_str()), 0);
  write_file(bbs.main + "/ERROR.LOG", "an earlier report\r\n");
  std::string log_other = std::string(bbs.temp.path) + "/log.other";
  ASSERT_EQ(link((bbs.main + "/ERROR.LOG").c_str(), log_other.c_str()), 0) << std::strerror(errno);
  r = run("torvane");
  ASSERT_TRUE(r.exited) << r.output;
  EXPECT_EQ(r.exit_code, protected_links ? 2 : 105) << r.output;
  EXPECT_EQ(read_file(log_other) == "an earlier report\r\n", !protected_links);
}

}  // namespace

namespace {

// The run's failure line and --check name one refusal in the same words: another user's link as
// LASTON.DAT, and another user's link that root's own link as LASTON.DAT leads through (a
// directory on the way of its target, which the check once took to be followed).
TEST_F(LinkTest, TheFailureLineAndTheCheckNameTheRefusedLinkAlike) {
  std::string shared = std::string(bbs.temp.path) + "/shared";
  std::string hidden = std::string(bbs.temp.path) + "/hidden";
  ASSERT_EQ(mkdir(shared.c_str(), 0777), 0);
  ASSERT_EQ(mkdir(hidden.c_str(), 0700), 0);
  write_file(hidden + "/laston.dat", bbs.laston);
  struct Case {
    const char* name;
    std::function<void()> plant;
  } cases[] = {
      {"another user's link as LASTON.DAT",
       [&] { link_as(secret_path, bbs.data + "/LASTON.DAT", other_user, other_group); }},
      {"root's link through another user's",
       [&] {
         link_as(hidden, shared + "/sub", other_user, other_group);
         link_as(shared + "/sub/laston.dat", bbs.data + "/LASTON.DAT", 0, 0);
       }},
  };
  const std::string words = "another user's link, refused";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(c.plant());
    e2e::ProcessResult r = run("torvane");
    ASSERT_TRUE(r.exited) << r.output;
    EXPECT_EQ(r.exit_code, 5) << r.output;
    EXPECT_NE(r.output.find("torvane: laston.dat (" + bbs.data + "/LASTON.DAT: " + words +
                            "): code 5 (DOS ERROR, File access denied); try torvane --check"),
              std::string::npos)
        << r.output;
    EXPECT_EQ(read_file(hidden + "/laston.dat"), bbs.laston);
    r = run("torvane", {"--check"});
    EXPECT_EQ(r.exit_code, 5) << r.output;
    EXPECT_NE(r.output.find("\nlaston.dat: " + words + ", and nothing is read through it: code 5"), std::string::npos)
        << r.output;
    EXPECT_EQ(r.output.find("laston.dat: which is a symbolic link owned by uid 65534 (nobody) to " + hidden +
                            ": a run follows it"),
              std::string::npos)
        << r.output;
  }
}

}  // namespace

// --check predicts the run: for each tree (the good one and one per failure a sysop meets), the
// exit code of `torvane --check` is that of a real run answered Y, Y on a copy of the same tree,
// and `kelpward --check` that of a real Kelpward run; the tree is byte for byte and time for time
// as it was after the check. Run as the test's user and, when that is root, once more as nobody,
// since root passes permission tests that a sysop's own account does not.
#include <fcntl.h>
#include <ftw.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/wait.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/e2e_bbs.h"
#include "tests/e2e/process_runs.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_host.h"

namespace {

constexpr uid_t nobody = 65534;

struct Identity {
  const char* name;
  bool switch_to_nobody;
};

std::vector<Identity> identities() {
  if (geteuid() == 0) return {{"root", false}, {"nobody", true}};
  return {{"the test's user", false}};
}

// The program as the identity runs it: through setpriv to nobody, or as it is.
void as_identity(const Identity& id, std::string& program, std::vector<std::string>& args) {
  if (!id.switch_to_nobody) return;
  args.insert(args.begin(), {"--reuid=65534", "--regid=65534", "--clear-groups", e2e::program_for_anyone(program)});
  program = "/usr/bin/setpriv";
}

int chown_entry(const char* path, const struct stat*, int, FTW*) { return lchown(path, nobody, nobody); }

// Holds the lock between runs on a file, as another run in its shift does, for as long as it lives.
class LockHolder {
 public:
  explicit LockHolder(const std::string& path) {
    fd_ = open(path.c_str(), O_RDWR | O_CLOEXEC);
    struct flock fl{};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(int64_t{1} << 62);
    fl.l_len = 1;
    held_ = fd_ >= 0 && fcntl(fd_, F_OFD_SETLK, &fl) == 0;
  }
  ~LockHolder() {
    if (fd_ >= 0) close(fd_);
  }
  bool held() const { return held_; }

 private:
  int fd_ = -1;
  bool held_ = false;
};

struct Tree {
  const char* name;
  std::function<void(e2e::Bbs&)> spoil;  // after the tree is made (and given to nobody)
  int code_as_root;
  int code_as_user;      // as a user that is not root
  bool lock_laston = false;  // another run holds laston.dat's lock throughout
};

void PrintTo(const Tree& t, std::ostream* os) { *os << t.name; }

std::string main_file(const e2e::Bbs& b, const char* name) { return b.main + "/" + name; }
std::string data_file(const e2e::Bbs& b, const char* name) { return b.data + "/" + name; }

std::vector<Tree> torvane_trees() {
  return {
      {"good", [](e2e::Bbs&) {}, 0, 0},
      {"setup_missing", [](e2e::Bbs& b) { unlink(main_file(b, "TORVANE.CFG").c_str()); }, 2, 2},
      {"setup_not_ordinary",
       [](e2e::Bbs& b) {
         unlink(main_file(b, "TORVANE.CFG").c_str());
         ASSERT_EQ(symlink("/dev/null", main_file(b, "torvane.cfg").c_str()), 0);
       },
       1, 1},
      {"setup_a_directory",
       [](e2e::Bbs& b) {
         unlink(main_file(b, "TORVANE.CFG").c_str());
         ASSERT_EQ(mkdir(main_file(b, "torvane.cfg").c_str(), 0755), 0);
       },
       5, 5},
      {"renegade_missing", [](e2e::Bbs& b) { unlink(main_file(b, "RENEGADE.DAT").c_str()); }, 2, 2},
      {"renegade_short", [](e2e::Bbs& b) { ASSERT_EQ(truncate(main_file(b, "RENEGADE.DAT").c_str(), 9470), 0); },
       100, 100},
      {"data_path_unresolved",
       [](e2e::Bbs& b) { ASSERT_EQ(rename(b.data.c_str(), (b.main + "/DATA.OLD").c_str()), 0); }, 3, 3},
      {"history_missing", [](e2e::Bbs& b) { unlink(data_file(b, "HISTORY.DAT").c_str()); }, 2, 2},
      {"history_empty", [](e2e::Bbs& b) { ASSERT_EQ(truncate(data_file(b, "HISTORY.DAT").c_str(), 0), 0); }, 100,
       100},
      {"laston_missing", [](e2e::Bbs& b) { unlink(data_file(b, "LASTON.DAT").c_str()); }, 2, 2},
      // The shift serves any number of records, none included.
      {"laston_empty", [](e2e::Bbs& b) { ASSERT_EQ(truncate(data_file(b, "LASTON.DAT").c_str(), 0), 0); }, 0, 0},
      {"laston_read_only", [](e2e::Bbs& b) { ASSERT_EQ(chmod(data_file(b, "LASTON.DAT").c_str(), 0444), 0); }, 5, 5},
      {"laston_locked", [](e2e::Bbs&) {}, 5, 5, true},
      // Read, but never written: the check goes on past it to the data files.
      {"renegade_read_only",
       [](e2e::Bbs& b) { ASSERT_EQ(chmod(main_file(b, "RENEGADE.DAT").c_str(), 0444), 0); }, 5, 5},
      // A failed run whose report has nowhere to go: root may still create ERROR.LOG in a
      // directory without write bits, a sysop's own account may not.
      {"error_log_not_creatable",
       [](e2e::Bbs& b) {
         unlink(data_file(b, "HISTORY.DAT").c_str());
         ASSERT_EQ(chmod(b.main.c_str(), 0555), 0);
       },
       2, 105},
      {"error_log_read_only",
       [](e2e::Bbs& b) {
         unlink(data_file(b, "HISTORY.DAT").c_str());
         write_file(main_file(b, "ERROR.LOG"), "an earlier report\r\n");
         ASSERT_EQ(chmod(main_file(b, "ERROR.LOG").c_str(), 0444), 0);
       },
       105, 105},
  };
}

std::vector<Tree> kelpward_trees() {
  return {
      {"good", [](e2e::Bbs&) {}, 0, 0},
      {"laston_missing", [](e2e::Bbs& b) { unlink(data_file(b, "LASTON.DAT").c_str()); }, 0, 0},
      {"laston_read_only", [](e2e::Bbs& b) { ASSERT_EQ(chmod(data_file(b, "LASTON.DAT").c_str(), 0444), 0); }, 5, 5},
      {"laston_a_directory",
       [](e2e::Bbs& b) {
         unlink(data_file(b, "LASTON.DAT").c_str());
         ASSERT_EQ(mkdir(data_file(b, "laston.dat").c_str(), 0755), 0);
       },
       5, 5},
      {"laston_missing_directory_closed",
       [](e2e::Bbs& b) {
         unlink(data_file(b, "LASTON.DAT").c_str());
         ASSERT_EQ(chmod(b.data.c_str(), 0555), 0);
       },
       0, 5},
      {"laston_locked", [](e2e::Bbs&) {}, 5, 5, true},
  };
}

// The tree for one identity: made, given to nobody when nobody runs in it, then spoilt.
void make_tree(e2e::Bbs& b, const Tree& t, const Identity& id) {
  e2e::make_bbs(b);
  if (id.switch_to_nobody) {
    ASSERT_EQ(nftw(b.temp.path, chown_entry, 16, FTW_PHYS), 0);
  }
  t.spoil(b);
}

void remove_tree(e2e::Bbs& b) {
  chmod(b.main.c_str(), 0755);
  chmod(b.data.c_str(), 0755);
  e2e::remove_bbs(b);
}

struct CheckOutcome {
  int exit_code = -1;
  std::string output;
};

// --check in dir: its exit code and lines; the tree must come out as it went in.
CheckOutcome run_check(const char* program, const e2e::Bbs& b, const std::string& dir, const Identity& id) {
  e2e::Tree before = e2e::tree_of(b.temp.path);
  e2e::ProcessPlan plan = e2e::process_plan(program, dir);
  plan.args = {"--check"};
  as_identity(id, plan.program, plan.args);
  e2e::ProcessResult r = e2e::run_process(plan);
  CheckOutcome out;
  out.output = r.output;
  EXPECT_EQ(r.failure, "") << r.output;
  EXPECT_TRUE(r.exited) << "signal " << r.signal;
  out.exit_code = r.exit_code;
  EXPECT_EQ(e2e::tree_difference(before, e2e::tree_of(b.temp.path)), "") << "--check changed the tree\n" << r.output;
  // Plain lines, the verdict last: no escape sequence, nothing drawn.
  EXPECT_EQ(r.output.find('\x1b'), std::string::npos) << r.output;
  e2e::expect_fixed_words_fit(r.output, b.temp.path);
  size_t last = r.output.rfind("\nverdict: ");
  EXPECT_NE(last, std::string::npos);
  if (last != std::string::npos) {
    EXPECT_EQ(r.output.find('\n', last + 1), r.output.size() - 1) << r.output;
  }
  return out;
}

// A real run in a pseudo-terminal; answers Y at each question it reaches.
int real_run(const char* program, const std::string& dir, const Identity& id, bool torvane, std::string& screen) {
  std::vector<e2e::KeyStep> steps;
  if (torvane) steps = {{"logon localy? (y/n) :", "Y"}, {"update files? (y/n) :", "Y"}};
  // The real clock: the time changes no exit code, and libfaketime cannot share its state with nobody.
  e2e::RunPlan plan = e2e::plan_for(program, dir, "", steps);
  as_identity(id, plan.program, plan.args);
  auto r = std::make_unique<e2e::RunResult>();
  e2e::run_in_terminal(plan, *r);
  // A failing run never shows its later questions; that is no failure of the harness.
  if (r->failure.rfind("the program ended before showing", 0) != 0) {
    EXPECT_EQ(r->failure, "");
  }
  EXPECT_TRUE(r->exited) << "signal " << r->signal;
  screen = e2e::screen_dump(*r);
  return r->exit_code;
}

class Prediction : public ::testing::TestWithParam<Tree> {
 protected:
  void SetUp() override {
    std::string missing = e2e::missing_dependency();
    if (!missing.empty()) FAIL() << missing;
  }

  void predict(const char* program, bool torvane) {
    const Tree& t = GetParam();
    for (const Identity& id : identities()) {
      SCOPED_TRACE(std::string("as ") + id.name);
      int expected = geteuid() == 0 && !id.switch_to_nobody ? t.code_as_root : t.code_as_user;
      e2e::Bbs checked, run;
      make_tree(checked, t, id);
      make_tree(run, t, id);
      if (HasFatalFailure()) return;
      const std::string& checked_dir = torvane ? checked.main : checked.data;
      const std::string& run_dir = torvane ? run.main : run.data;
      std::unique_ptr<LockHolder> held_checked, held_run;
      if (t.lock_laston) {
        held_checked = std::make_unique<LockHolder>(checked.data + "/LASTON.DAT");
        held_run = std::make_unique<LockHolder>(run.data + "/LASTON.DAT");
        ASSERT_TRUE(held_checked->held() && held_run->held());
      }
      CheckOutcome check = run_check(program, checked, checked_dir, id);
      std::string screen;
      int ran = real_run(program, run_dir, id, torvane, screen);
      EXPECT_EQ(check.exit_code, ran) << "--check said:\n" << check.output << "the run's screen:\n" << screen;
      EXPECT_EQ(check.exit_code, expected) << check.output;
      remove_tree(checked);
      remove_tree(run);
    }
  }
};

class TorvaneCheck : public Prediction {};
class KelpwardCheck : public Prediction {};

TEST_P(TorvaneCheck, ExitCodeIsTheRunsAndNothingIsTouched) { predict("torvane", true); }
TEST_P(KelpwardCheck, ExitCodeIsTheRunsAndNothingIsTouched) { predict("kelpward", false); }

INSTANTIATE_TEST_SUITE_P(Trees, TorvaneCheck, ::testing::ValuesIn(torvane_trees()),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Trees, KelpwardCheck, ::testing::ValuesIn(kelpward_trees()),
                         [](const auto& info) { return std::string(info.param.name); });

// The exit status of a shell command line, or -1.
int shell_status(const std::string& command) {
  int s = std::system(command.c_str());
  return WIFEXITED(s) ? WEXITSTATUS(s) : -1;
}

// Help and version still come first with --check; an option whose text cannot be written ends
// with 1, as GNU tools do; --check's own lines too.
TEST(CheckOption, HelpComesFirstAndUnwrittenTextEndsWithOne) {
  TempDir scratch{};
  make_temp_dir(scratch);
  std::string out = std::string(scratch.path) + "/out";
  for (const char* name : {"torvane", "kelpward"}) {
    SCOPED_TRACE(name);
    std::string program = e2e::program_path(name);
    std::string in_scratch = "cd '" + std::string(scratch.path) + "' && '" + program + "'";
    EXPECT_EQ(shell_status(in_scratch + " --check --help >'" + out + "'"), 0);
    EXPECT_EQ(read_file(out).rfind(std::string("Usage: ") + name, 0), 0u) << read_file(out);
    EXPECT_NE(read_file(out).find("--check"), std::string::npos) << "the usage does not list --check";
    EXPECT_EQ(shell_status(in_scratch + " -V --check >'" + out + "'"), 0);
    EXPECT_EQ(read_file(out).rfind(name, 0), 0u) << read_file(out);
    // Where this user may write /dev/full (a text that finds the disk full fails).
    for (const char* option : {"--help", "-?", "/?", "--version", "--check"}) {
      if (*testing_support::full_device_lack() != '\0') break;
      EXPECT_EQ(shell_status(in_scratch + " '" + option + "' >/dev/full"), 1) << option;
    }
    // Spelt otherwise it is refused, by either tool, before the check or a run starts.
    EXPECT_EQ(shell_status(in_scratch + " --CHECK </dev/null >'" + out + "' 2>&1"), 87);
    EXPECT_EQ(read_file(out).find("verdict: "), std::string::npos) << read_file(out);
    EXPECT_EQ(e2e::names_in(scratch.path), std::vector<std::string>{"out"});
  }
  remove_temp_dir(scratch);
}

}  // namespace

namespace {

// A directory name with ESC (a title sequence), BEL, a C1 byte in either encoding and a line
// end that starts a forged verdict: --check shows each as an escape, and the run's own lines stay
// the only lines.
TEST(CheckOption, HostNamesAreShownAsEscapes) {
  const std::string name = "t\x1b]0;owned\x07\x9b" "x\xc2\x9bq\nverdict: forged";
  const std::string shown = "t\\033]0;owned\\a\\233x\\302\\233q\\nverdict: forged";
  e2e::Bbs b;
  e2e::make_bbs(b);
  std::string odd = std::string(b.temp.path) + "/" + name;
  ASSERT_EQ(mkdir(odd.c_str(), 0755), 0);
  ASSERT_EQ(rename(b.main.c_str(), (odd + "/RG").c_str()), 0);
  for (const char* program : {"torvane", "kelpward"}) {
    SCOPED_TRACE(program);
    std::string dir = odd + (std::string(program) == "torvane" ? "/RG" : "/RG/DATA");
    e2e::ProcessPlan plan = e2e::process_plan(program, dir);
    plan.args = {"--check"};
    e2e::ProcessResult r = e2e::run_process(plan);
    ASSERT_EQ(r.failure, "");
    EXPECT_EQ(r.exit_code, 0) << r.output;
    for (char raw : {'\x1b', '\x07', '\x9b'}) EXPECT_EQ(r.output.find(raw), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("\xc2\x9b"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("current directory: " + std::string(b.temp.path) + "/" + shown + "/RG"),
              std::string::npos)
        << r.output;
    size_t verdicts = 0;
    size_t at = 0;
    while ((at = r.output.find("\nverdict: ", at)) != std::string::npos) ++verdicts, ++at;
    EXPECT_EQ(verdicts, 1u) << r.output;
  }
  ASSERT_EQ(rename((odd + "/RG").c_str(), b.main.c_str()), 0);
  e2e::remove_bbs(b);
}

}  // namespace

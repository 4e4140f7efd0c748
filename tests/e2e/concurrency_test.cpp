// Runs at once, as on the consoles of a multi-node BBS or when a sysop starts Torvane twice: real
// processes released together, answers typed ahead on a pipe. Nothing may be lost: every logon,
// every count, every report. And the lock must hold back only the tools, never the BBS.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/e2e_bbs.h"
#include "tests/e2e/process_runs.h"
#include "tests/support/bbs_fixture.h"

namespace {

constexpr int old_callers = 200;
constexpr off_t lock_byte = off_t{1} << 62;

enum class Layout { shared_main, nodes };

struct RaceCase {
  Layout layout;
  int runs;
  int trials;
};

void PrintTo(const RaceCase& c, std::ostream* os) {
  *os << (c.layout == Layout::nodes ? "nodes" : "shared") << " x" << c.runs;
}

int failure_count() {
  const ::testing::TestResult* r = ::testing::UnitTest::GetInstance()->current_test_info()->result();
  int n = 0;
  for (int i = 0; i < r->total_part_count(); ++i) n += r->GetTestPartResult(i).failed() ? 1 : 0;
  return n;
}

std::string node_name(int k) {
  char s[16];
  std::snprintf(s, sizeof s, "NODE%02d", k + 1);
  return s;
}
std::string node_sysop(int k) { return "Sysop of " + node_name(k); }
std::string node_location(int k) { return "Console " + node_name(k); }

struct ConcurrentRuns : e2e::BbsTest<::testing::TestWithParam<RaceCase>> {
  // Each node's main directory holds its own system record and setup; all share RG/DATA, which
  // the data path C:\RG\DATA\ reaches from RG/NODEnn as from RG.
  std::vector<std::string> make_nodes(int n) {
    std::vector<std::string> dirs;
    for (int k = 0; k < n; ++k) {
      std::string dir = bbs.main + "/" + node_name(k);
      std::filesystem::create_directory(dir);
      write_file(dir + "/RENEGADE.DAT", bbs.renegade);
      write_file(dir + "/TORVANE.CFG", node_sysop(k) + "\r\n" + node_location(k) + "\r\n");
      dirs.push_back(dir);
    }
    return dirs;
  }

  void fresh_files(const std::vector<std::string>& mains) {
    write_file(bbs.data + "/LASTON.DAT", old_list);
    write_file(bbs.data + "/HISTORY.DAT", bbs.history);
    for (const auto& m : mains) write_file(m + "/RENEGADE.DAT", bbs.renegade);
  }

  std::string old_list = testing_support::laston_file(old_callers);
};

TEST_P(ConcurrentRuns, LoseNoLogonAndNoCount) {
  const RaceCase& c = GetParam();
  std::vector<std::string> mains =
      c.layout == Layout::nodes ? make_nodes(c.runs) : std::vector<std::string>(c.runs, bbs.main);
  std::vector<e2e::ProcessPlan> plans;
  for (const auto& m : mains) {
    plans.push_back(e2e::process_plan("torvane", m, "yy", e2e::sunday_0007));
    plans.back().keep_output = false;
  }
  int records_lost = 0, counts_lost = 0, failed_trials = 0;
  for (int trial = 0; trial < c.trials; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial + 1));
    int failures_before = failure_count();
    fresh_files(c.layout == Layout::nodes ? mains : std::vector<std::string>{bbs.main});
    std::vector<e2e::ProcessResult> results = e2e::run_together(plans);
    for (size_t k = 0; k < results.size(); ++k) {
      EXPECT_EQ(results[k].failure, "") << "run " << k;
      EXPECT_TRUE(results[k].exited && results[k].exit_code == 0)
          << "run " << k << ": exit code " << results[k].exit_code << ", signal " << results[k].signal;
    }

    // The new records in front, in any order, then the old list as it was.
    std::string laston = read_file(bbs.data + "/LASTON.DAT");
    size_t new_bytes = static_cast<size_t>(c.runs) * 92;
    EXPECT_EQ(laston.size(), new_bytes + old_list.size());
    bool old_kept = laston.size() >= old_list.size() && laston.substr(laston.size() - old_list.size()) == old_list;
    EXPECT_TRUE(old_kept) << "the earlier callers are not all there in their order";
    std::vector<std::string> found;
    for (size_t at = 0; at + 92 <= std::min(new_bytes, laston.size()); at += 92) found.push_back(laston.substr(at, 92));
    std::vector<std::string> wanted;
    for (int k = 0; k < c.runs; ++k)
      wanted.push_back(c.layout == Layout::nodes ? e2e::sunday_record(node_sysop(k), node_location(k))
                                                 : e2e::sunday_record(e2e::fixture_sysop));
    std::sort(found.begin(), found.end());
    std::sort(wanted.begin(), wanted.end());
    EXPECT_TRUE(found == wanted) << "the new records are not one for each run";
    std::vector<std::string> kept;
    std::set_intersection(found.begin(), found.end(), wanted.begin(), wanted.end(), std::back_inserter(kept));
    records_lost += c.runs - static_cast<int>(kept.size());

    std::string history = read_file(bbs.data + "/HISTORY.DAT");
    EXPECT_EQ(history, e2e::history_counted(bbs, c.runs));
    if (history.size() == bbs.history.size())
      counts_lost += c.runs - (testing_support::le16(history, (e2e::fixture_days - 1) * 45 + 21) -
                               e2e::fixture_day_counter);
    // Every byte but the system counter, which is 1.
    for (const auto& m : c.layout == Layout::nodes ? mains : std::vector<std::string>{bbs.main})
      EXPECT_TRUE(read_file(m + "/RENEGADE.DAT") == testing_support::system_record(e2e::data_path, 1)) << m;
    if (failure_count() > failures_before) ++failed_trials;
  }
  std::printf("[ measured ] %s, %d runs at once, %d trials: %d trials wrong, %d of %d new records lost, "
              "%d of %d counts lost\n",
              c.layout == Layout::nodes ? "nodes" : "one main directory", c.runs, c.trials, failed_trials,
              records_lost, c.runs * c.trials, counts_lost, c.runs * c.trials);
  EXPECT_EQ(records_lost, 0);
  EXPECT_EQ(counts_lost, 0);
}

INSTANTIATE_TEST_SUITE_P(Runs, ConcurrentRuns,
                         ::testing::Values(RaceCase{Layout::shared_main, 2, 6}, RaceCase{Layout::shared_main, 8, 4},
                                           RaceCase{Layout::shared_main, 32, 2}, RaceCase{Layout::nodes, 2, 6},
                                           RaceCase{Layout::nodes, 8, 4}, RaceCase{Layout::nodes, 32, 2}),
                         [](const ::testing::TestParamInfo<RaceCase>& i) {
                           return std::string(i.param.layout == Layout::nodes ? "Nodes" : "SharedMain") +
                                  std::to_string(i.param.runs);
                         });

// Runs failing at once each append a whole report: the appends do not interleave or overwrite.
struct FailingTogether : e2e::BbsTest<::testing::TestWithParam<int>> {};

TEST_P(FailingTogether, LeaveOneWholeReportEach) {
  const int n = GetParam();
  ASSERT_EQ(std::remove((bbs.data + "/HISTORY.DAT").c_str()), 0);
  std::vector<e2e::ProcessPlan> plans(n, e2e::process_plan("torvane", bbs.main, "yy", e2e::sunday_0007));
  std::vector<e2e::ProcessResult> results = e2e::run_together(plans);
  for (size_t k = 0; k < results.size(); ++k) {
    EXPECT_EQ(results[k].failure, "") << "run " << k;
    EXPECT_TRUE(results[k].exited && results[k].exit_code == 2) << "run " << k << ": " << results[k].exit_code;
    EXPECT_FALSE(e2e::has_standard_message(results[k].output)) << "run " << k;
  }
  std::string problem;
  EXPECT_EQ(e2e::whole_reports(read_file(bbs.main + "/ERROR.LOG"), 2, "DOS ERROR      File not found", &problem), n);
  EXPECT_EQ(problem, "");
  EXPECT_EQ(read_file(bbs.data + "/LASTON.DAT"), bbs.laston);
  EXPECT_EQ(read_file(bbs.main + "/RENEGADE.DAT"), bbs.renegade);
}

INSTANTIATE_TEST_SUITE_P(Runs, FailingTogether, ::testing::Values(2, 8, 32));

// Kelpward replacing the list while Torvane shifts a long one: one of them goes first, whole.
struct ShiftAgainstKelpward : e2e::BbsTest<> {};

TEST_F(ShiftAgainstKelpward, OneOfThemGoesFirstWhole) {
  const std::string long_list = testing_support::laston_file(5000);
  const std::string kelpward = e2e::kelpward_record("12:07a", 0);
  const std::string torvane = e2e::sunday_record(e2e::fixture_sysop);
  std::vector<e2e::ProcessPlan> plans = {e2e::process_plan("torvane", bbs.main, "yy", e2e::sunday_0007),
                                         e2e::process_plan("kelpward", bbs.data, "", e2e::sunday_0007)};
  int kelpward_last = 0, torvane_last = 0;
  const int trials = 6;
  for (int trial = 0; trial < trials; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial + 1));
    write_file(bbs.data + "/LASTON.DAT", long_list);
    std::vector<e2e::ProcessResult> results = e2e::run_together(plans);
    for (const auto& r : results) {
      EXPECT_EQ(r.failure, "");
      EXPECT_TRUE(r.exited && r.exit_code == 0) << "exit code " << r.exit_code << ", signal " << r.signal << "\n"
                                                << r.output;
    }
    std::string laston = read_file(bbs.data + "/LASTON.DAT");
    if (laston == kelpward) {
      ++kelpward_last;
    } else if (laston == torvane + kelpward) {
      ++torvane_last;
    } else {
      ADD_FAILURE() << "a mix of both: " << laston.size() << " bytes";
    }
    EXPECT_EQ(e2e::names_in(bbs.data), (std::vector<std::string>{"HISTORY.DAT", "LASTON.DAT"}));
  }
  std::printf("[ measured ] Torvane against Kelpward, %d trials: Kelpward last %d, Torvane last %d\n", trials,
              kelpward_last, torvane_last);
}

// The lock between runs, held by the test: one byte at 2^62 of laston.dat, as Torvane takes it.
class HeldLock {
 public:
  explicit HeldLock(const std::string& path, off_t start = lock_byte, off_t length = 1) {
    fd_ = open(path.c_str(), O_RDWR | O_CLOEXEC);
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = length;
    held_ = fd_ >= 0 && fcntl(fd_, F_OFD_SETLK, &fl) == 0;
  }
  ~HeldLock() { release(); }
  bool held() const { return held_; }
  void release() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
  bool held_ = false;
};

// The lock between runs held by a process of its own until release kills it: a descriptor of the
// test's own would stay open in every process the harness forks meanwhile, and with it the lock.
class LockHolder {
 public:
  explicit LockHolder(const std::string& path) {
    int ready[2];
    if (pipe(ready) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      HeldLock lock(path);
      char held = lock.held() ? 1 : 0;
      if (write(ready[1], &held, 1) != 1 || !held) _exit(1);
      for (;;) pause();
    }
    close(ready[1]);
    char held = 0;
    held_ = pid_ > 0 && read(ready[0], &held, 1) == 1 && held == 1;
    close(ready[0]);
  }
  ~LockHolder() { release(); }
  bool held() const { return held_; }
  void release() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  bool held_ = false;
};

// Whether another open file holds a lock over [start, start + length) of path.
bool locked_by_another(const std::string& path, off_t start, off_t length) {
  int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = start;
  fl.l_len = length;
  bool locked = fd >= 0 && fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
  if (fd >= 0) close(fd);
  return locked;
}

// True once the process has the file open (by its path). Until the child has exec'd it still
// holds the test's own descriptors (the held lock's among them), which do not count.
bool has_open(pid_t pid, const std::string& path) {
  std::error_code ec;
  std::string proc = "/proc/" + std::to_string(pid);
  if (std::filesystem::read_symlink(proc + "/exe", ec) == std::filesystem::read_symlink("/proc/self/exe", ec))
    return false;
  // The links name the file by its real path: the test's may have a doubled or linked part.
  std::filesystem::path real = std::filesystem::weakly_canonical(path, ec);
  for (const auto& e : std::filesystem::directory_iterator(proc + "/fd", ec))
    if (std::filesystem::read_symlink(e.path(), ec) == real) return true;
  return false;
}

// What the BBS does, in a process of its own and without waiting for any lock: reads every
// record, writes each back in place, and locks the records' bytes as a DOS program locks a
// range. 0 when all of that went through.
int act_as_the_bbs(const std::string& path) {
  pid_t pid = fork();
  if (pid == 0) {
    int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) _exit(1);
    struct stat st {};
    if (fstat(fd, &st) != 0 || st.st_size < 92) _exit(2);
    char rec[92];
    for (off_t at = 0; at + 92 <= st.st_size; at += 92)
      if (pread(fd, rec, 92, at) != 92 || pwrite(fd, rec, 92, at) != 92) _exit(3);
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = st.st_size;
    if (fcntl(fd, F_OFD_SETLK, &fl) != 0) _exit(4);
    _exit(0);
  }
  int status = 0;
  if (!e2e::wait_for([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 10000)) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// What a wait for laston.dat's lock shows on the bottom row once it has gone on half a second.
const char* const lock_wait_line = "waiting for LASTON.DAT, held by another program (up to 5 s)";

struct LockOnLaston : e2e::BbsTest<> {
  std::string laston() const { return bbs.data + "/LASTON.DAT"; }

  // Holds the lock, starts Torvane with both answers typed ahead, and waits until it has
  // laston.dat open: from then on it is after the lock.
  void start_against_the_lock() {
    lock = std::make_unique<HeldLock>(laston());
    ASSERT_TRUE(lock->held());
    torvane = std::make_unique<e2e::Process>(e2e::process_plan("torvane", bbs.main, "yy", e2e::sunday_0007));
    e2e::wait_for([&] { return has_open(torvane->pid(), laston()) || torvane->poll(); }, 10000);
    ASSERT_TRUE(has_open(torvane->pid(), laston()))
        << "Torvane never opened laston.dat; " << torvane->result().failure << " exit code "
        << torvane->result().exit_code << "\n" << torvane->result().output;
  }

  std::unique_ptr<HeldLock> lock;
  std::unique_ptr<e2e::Process> torvane;
};

// Caught while its shift runs, Torvane holds exactly one byte at 2^62, and the BBS reads, writes
// and locks records all the while.
TEST_F(LockOnLaston, TorvaneHoldsOneBytePastTheRecordsOnly) {
  const std::string long_list = testing_support::laston_file(50000);
  e2e::ProcessPlan plan = e2e::process_plan("torvane", bbs.main, "yy", e2e::sunday_0007);
  plan.keep_output = false;
  // The stop may come just after the shift let go; then the catch is tried again on fresh files.
  bool stopped_holding = false;
  for (int attempt = 0; attempt < 3 && !stopped_holding; ++attempt) {
    write_file(laston(), long_list);
    write_file(bbs.data + "/HISTORY.DAT", bbs.history);
    e2e::Process torvane(plan);
    // The shift may also come and go between two looks, or the run end before the stop lands.
    bool caught = false;
    e2e::wait_for([&] { return (caught = locked_by_another(laston(), lock_byte, 1)) || torvane.poll(); }, 10000);
    if (caught) {
      ASSERT_EQ(kill(torvane.pid(), SIGSTOP), 0);
      char state = 0;
      ASSERT_TRUE(e2e::wait_for([&] { return (state = e2e::process_state(torvane.pid())) == 'T' || state == 'Z'; },
                                10000));
      stopped_holding = state == 'T' && locked_by_another(laston(), lock_byte, 1);
      if (stopped_holding) {
        EXPECT_FALSE(locked_by_another(laston(), 0, lock_byte)) << "a byte below 2^62 is locked: the records are";
        EXPECT_FALSE(locked_by_another(laston(), lock_byte + 1, 0)) << "more than one byte is locked";
        EXPECT_EQ(act_as_the_bbs(laston()), 0) << "the BBS was held back";
      }
      ASSERT_EQ(kill(torvane.pid(), SIGCONT), 0);
    }
    const e2e::ProcessResult& r = torvane.finish();
    ASSERT_EQ(r.failure, "");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_TRUE(read_file(laston()) == e2e::sunday_record(e2e::fixture_sysop) + long_list);
    EXPECT_EQ(read_file(bbs.data + "/HISTORY.DAT"), e2e::history_counted(bbs, 1));
  }
  EXPECT_TRUE(stopped_holding) << "never stopped while the lock was held";
}

// Another holder of the lock (a run of the tools elsewhere) makes Torvane wait, and the BBS not.
TEST_F(LockOnLaston, TorvaneWaitsWhileTheLockIsHeldAndGoesOnWhenFreed) {
  ASSERT_NO_FATAL_FAILURE(start_against_the_lock());
  EXPECT_EQ(act_as_the_bbs(laston()), 0) << "the BBS was held back";
  // Held a while longer: Torvane keeps waiting, with nothing written.
  bool went_on = e2e::wait_for([&] { return torvane->poll() || read_file(laston()) != bbs.laston; }, 300);
  ASSERT_FALSE(went_on) << "Torvane did not wait for the lock: " << torvane->result().output;
  long long released = e2e::monotonic_ms();
  lock->release();
  const e2e::ProcessResult& r = torvane->finish();
  ASSERT_EQ(r.failure, "");
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_LT(e2e::monotonic_ms() - released, 5000);
  EXPECT_EQ(read_file(laston()), e2e::sunday_record(e2e::fixture_sysop) + bbs.laston);
  EXPECT_EQ(read_file(bbs.data + "/HISTORY.DAT"), e2e::history_counted(bbs, 1));
}

// Past its bound of 5 s the wait fails as access denied, with the report, and nothing written.
TEST_F(LockOnLaston, TorvaneGivesUpAfterFiveSecondsAsAccessDenied) {
  ASSERT_NO_FATAL_FAILURE(start_against_the_lock());
  const e2e::ProcessResult& r = torvane->finish();
  // From its start: the wait began a little after it, and the test may look late.
  long long waited = r.elapsed_ms;
  ASSERT_EQ(r.failure, "");
  EXPECT_EQ(r.exit_code, 5);
  EXPECT_GE(waited, 4900);
  EXPECT_LT(waited, 9000);
  std::string problem;
  EXPECT_EQ(e2e::whole_reports(read_file(bbs.main + "/ERROR.LOG"), 5, "DOS ERROR      File access denied", &problem), 1);
  EXPECT_EQ(problem, "");
  // The wait said what it waited for, and the report's copy of the screen holds none of it.
  EXPECT_NE(r.output.find(lock_wait_line), std::string::npos) << "the wait showed no line";
  EXPECT_EQ(read_file(bbs.main + "/ERROR.LOG").find("waiting for"), std::string::npos);
  EXPECT_EQ(read_file(laston()), bbs.laston);
  EXPECT_EQ(read_file(bbs.data + "/HISTORY.DAT"), bbs.history);
  EXPECT_EQ(read_file(bbs.main + "/RENEGADE.DAT"), bbs.renegade);
}

// Ctrl-C while Kelpward waits for the lock of laston.dat: the wait takes the key at its next
// try, and the run ends as at any break, "^C" and 255, long before the bound, the file untouched.
TEST_F(LockOnLaston, KelpwardEndsAtABreakDuringTheWait) {
  lock = std::make_unique<HeldLock>(laston());
  ASSERT_TRUE(lock->held());
  long long key_ms = 0;
  e2e::KeyStep during_wait{"Replaces laston.dat", "\x03", "", [&](e2e::StepControl&) {
                             usleep(300 * 1000);  // into the wait, which began after the banner
                             key_ms = e2e::monotonic_ms();
                             return std::string();
                           }};
  auto r = std::make_unique<e2e::RunResult>();
  e2e::run_in_terminal(e2e::plan_for("kelpward", bbs.data, e2e::sunday_0007, {during_wait}), *r);
  long long after_key_ms = e2e::monotonic_ms() - key_ms;
  ASSERT_EQ(r->failure, "") << e2e::screen_dump(*r);
  EXPECT_EQ(r->exit_code, 255) << e2e::screen_dump(*r);
  EXPECT_NE(e2e::row_of(*r, "^C"), 0) << e2e::screen_dump(*r);
  EXPECT_EQ(e2e::row_of(*r, "Creating file"), 0) << e2e::screen_dump(*r);
  EXPECT_LT(after_key_ms, 3000) << "the break waited for the bound";
  EXPECT_EQ(read_file(laston()), bbs.laston);
  std::printf("[ measured ] Kelpward ended %lld ms after the key, the lock still held\n", after_key_ms);
}

// The holder lets go about a second into the wait: by then the bottom row says what the run
// waits for, and once the lock is free the line goes and the run goes on. The line is drawn as
// the rest of the screen is, in the terminal's encoding and colours (or none, with NO_COLOR),
// and again after a stop and a continue that lost the screen.
struct LineCase {
  const char* name;
  std::vector<std::string> env;
  bool cp437_terminal;
  bool coloured;  // black on light grey, else the terminal's own colours
  bool stopped;   // stopped and continued while the line is shown
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

const LineCase line_cases[] = {
    {"Utf8", {}, false, true, false},
    {"NoColor", {"NO_COLOR=1"}, false, false, false},
    {"PcAnsi", {"TERM=ansi"}, true, true, false},
    {"StoppedAndContinued", {}, false, true, true},
};

// Stops the program, wipes the screen as a shell's output would, continues it, and waits for the
// line drawn again.
std::string stop_and_continue(e2e::StepControl& ctl) {
  pid_t pid = ctl.program();
  if (kill(pid, SIGTSTP) != 0) return "kill failed";
  if (!ctl.wait_until([&] { return e2e::process_state(pid) == 'T'; }, 5000)) return "the program did not stop";
  ctl.feed_screen("\x1b[H\x1b[2J");
  if (kill(pid, SIGCONT) != 0) return "kill failed";
  if (!ctl.wait_until([&] { return ctl.screen_holds(lock_wait_line); }, 3000)) return "the line was not drawn again";
  return "";
}

// The line's own row while it is shown and once it has gone, copied from the terminal.
struct BottomRow {
  std::string text;
  e2e::Cell first{};
};

BottomRow bottom_row_of(e2e::StepControl& ctl) {
  auto copy = std::make_unique<e2e::RunResult>();
  copy->rows = e2e::screen_rows;
  copy->columns = e2e::screen_columns;
  ctl.copy_screen_to(*copy);
  return {e2e::row_text(*copy, e2e::screen_rows), e2e::cell_at(*copy, 1, e2e::screen_rows)};
}

// A step that waits for the line, looks at it, lets the holder go a while later (release), and
// waits for the line to go.
e2e::KeyStep while_the_line_shows(BottomRow& during, BottomRow& after, const std::function<void()>& release,
                                  const std::function<std::string(e2e::StepControl&)>& meanwhile = {},
                                  const std::string& line = lock_wait_line) {
  return {line, "", "", [&during, &after, release, meanwhile, line](e2e::StepControl& ctl) {
            during = bottom_row_of(ctl);
            if (meanwhile) {
              std::string failed = meanwhile(ctl);
              if (!failed.empty()) return failed;
            }
            usleep(500 * 1000);
            release();
            if (!ctl.wait_until([&] { return !ctl.screen_holds(line); }, 5000))
              return std::string("the line stayed after the holder let go");
            after = bottom_row_of(ctl);
            return std::string();
          }};
}

void expect_the_line(const BottomRow& during, const BottomRow& after, bool coloured,
                     const std::string& line = lock_wait_line) {
  EXPECT_EQ(during.text, line);
  if (coloured) {
    EXPECT_TRUE(during.first.fg == 0 && during.first.bg == 7) << during.first.fg << " on " << during.first.bg;
  } else {
    EXPECT_TRUE(during.first.fg == 7 && during.first.bg == 0) << during.first.fg << " on " << during.first.bg;
  }
  EXPECT_EQ(after.text, "");
}

struct WaitLine : e2e::BbsTest<::testing::TestWithParam<LineCase>> {};

TEST_P(WaitLine, TorvaneSaysWhatItWaitsForUntilTheLockIsFree) {
  const LineCase& c = GetParam();
  LockHolder lock(bbs.data + "/LASTON.DAT");
  ASSERT_TRUE(lock.held());
  BottomRow during, after;
  std::function<std::string(e2e::StepControl&)> meanwhile;
  if (c.stopped) meanwhile = stop_and_continue;
  e2e::RunPlan plan =
      e2e::plan_for("torvane", bbs.main, e2e::sunday_0007,
                    {{"Do you wish to logon localy? (y/n) :", "Y"},
                     while_the_line_shows(during, after, [&] { lock.release(); }, meanwhile),
                     {"Do you wish to update files? (y/n) :", "Y"}});
  plan.extra_env = c.env;
  plan.cp437_terminal = c.cp437_terminal;
  plan.job_control = c.stopped;
  auto r = std::make_unique<e2e::RunResult>();
  e2e::run_in_terminal(plan, *r);
  ASSERT_EQ(r->failure, "") << e2e::screen_dump(*r);
  EXPECT_EQ(r->exit_code, 0) << e2e::screen_dump(*r);
  expect_the_line(during, after, c.coloured);
  EXPECT_EQ(e2e::row_of(*r, "waiting for"), 0) << e2e::screen_dump(*r);
  EXPECT_EQ(read_file(bbs.data + "/LASTON.DAT"), e2e::sunday_record(e2e::fixture_sysop) + bbs.laston);
  EXPECT_EQ(read_file(bbs.data + "/HISTORY.DAT"), e2e::history_counted(bbs, 1));
}

INSTANTIATE_TEST_SUITE_P(Terminals, WaitLine, ::testing::ValuesIn(line_cases),
                         [](const ::testing::TestParamInfo<LineCase>& i) { return std::string(i.param.name); });

// Kelpward waits for the lock too before it replaces the list, and says so the same way, naming
// the file as it lies on disk, here Laston.Dat.
TEST_F(LockOnLaston, KelpwardSaysWhatItWaitsForUntilTheLockIsFree) {
  std::filesystem::rename(laston(), bbs.data + "/Laston.Dat");
  LockHolder holder(bbs.data + "/Laston.Dat");
  ASSERT_TRUE(holder.held());
  const std::string line = "waiting for Laston.Dat, held by another program (up to 5 s)";
  BottomRow during, after;
  auto r = std::make_unique<e2e::RunResult>();
  e2e::run_in_terminal(e2e::plan_for("kelpward", bbs.data, e2e::sunday_0007,
                                     {while_the_line_shows(during, after, [&] { holder.release(); }, {}, line)}),
                       *r);
  ASSERT_EQ(r->failure, "") << e2e::screen_dump(*r);
  EXPECT_EQ(r->exit_code, 0) << e2e::screen_dump(*r);
  expect_the_line(during, after, true, line);
  EXPECT_EQ(e2e::names_in(bbs.data), (std::vector<std::string>{"HISTORY.DAT", "Laston.Dat"}));
  EXPECT_NE(e2e::row_of(*r, "Laston.dat created"), 0) << e2e::screen_dump(*r);
  EXPECT_EQ(e2e::row_of(*r, "waiting for"), 0) << e2e::screen_dump(*r);
}

}  // namespace

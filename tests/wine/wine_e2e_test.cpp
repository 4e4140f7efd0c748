// The cross-built programs end to end under wine, as a sysop runs them in a console window.
//
// Each case lays out a BBS tree with upper-case names, starts torvane.exe or kelpward.exe under
// wine in a pseudo-terminal read by libvterm (wine's console paints its screen buffer on the
// terminal it is given, and turns the keys typed there into console input records), answers the
// questions, and then checks the exit code, the screen left behind and every byte of the files.
//
// A Linux program, run by the Windows tree's ctest, one case per entry:
//   wine_e2e_tests --gtest_filter=CASE --build WINDOWS-TREE --prefix WINEPREFIX --wine-run tools/wine-run.sh
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "tests/e2e/e2e_bbs.h"
#include "tests/e2e/process_runs.h"
#include "tests/e2e/pty_harness.h"
#include "tests/support/bbs_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/wine/exe_resources.h"

namespace {

// Where the Windows programs and wine are, from the command line.
struct WineSetup {
  std::string build, prefix, run;
};
WineSetup wine;

constexpr size_t system_size = 9471, history_size = 45, laston_size = 92;
constexpr size_t system_counter = 5902, day_counter = 21;
constexpr int run_timeout_ms = 30000;

std::string missing_setup() {
  if (wine.build.empty() || wine.prefix.empty() || wine.run.empty())
    return "no Windows tree: the Windows tree's ctest runs this (make check-windows), as "
           "wine_e2e_tests --build DIR --prefix WINEPREFIX --wine-run tools/wine-run.sh";
  for (const char* exe : {"torvane.exe", "kelpward.exe", "bbs_holder.exe", "window_probe.exe"})
    if (access((wine.build + "/" + exe).c_str(), R_OK) != 0) return wine.build + "/" + exe + " is not built";
  if (access(wine.run.c_str(), X_OK) != 0) return wine.run + " cannot be run";
  return "";
}

// wine-run.sh PREFIX WINDOWS-TREE/EXE ARGS...
std::vector<std::string> wine_args(const std::string& exe, std::vector<std::string> args) {
  args.insert(args.begin(), {wine.prefix, wine.build + "/" + exe});
  return args;
}

e2e::RunPlan console_run(const std::string& exe, const std::string& dir, std::vector<e2e::KeyStep> steps = {},
                         std::vector<std::string> args = {}) {
  e2e::RunPlan p;
  p.program = wine.run;
  p.args = wine_args(exe, std::move(args));
  p.directory = dir;
  p.steps = std::move(steps);
  // wine shows the console in the terminal's character set.
  p.extra_env = {"LANG=C.UTF-8", "LC_ALL=C.UTF-8"};
  p.timeout_ms = run_timeout_ms;
  return p;
}

std::unique_ptr<e2e::RunResult> run_console(const e2e::RunPlan& plan) {
  auto r = std::make_unique<e2e::RunResult>();
  e2e::run_in_terminal(plan, *r);
  return r;
}

// No console: standard input from /dev/null, standard output and error into a pipe.
e2e::ProcessPlan plain_run(const std::string& exe, const std::string& dir, std::vector<std::string> args = {}) {
  e2e::ProcessPlan p;
  p.program = wine.run;
  p.args = wine_args(exe, std::move(args));
  p.directory = dir;
  p.input_file = "/dev/null";
  p.timeout_ms = 60000;
  return p;
}

// wine's console puts the terminal into raw mode only after the program's first screen: a key
// typed before would be echoed by the terminal. A program that has already ended (a zombie the
// harness has yet to reap) waits for no key.
std::string wait_for_raw_keys(e2e::StepControl& c) {
  termios t{};
  bool ready = c.wait_until(
      [&] {
        tcgetattr(c.slave(), &t);
        char state = e2e::process_state(c.program());
        return (t.c_lflag & (ICANON | ECHO)) == 0 || state == 'Z' || state == 0;
      },
      run_timeout_ms);
  return ready ? "" : "the terminal never went raw: " + e2e::describe_settings(t);
}

// Keys typed once text is on the screen and the terminal is raw; then() runs just before them.
e2e::KeyStep keys_at(std::string text, std::string keys, std::function<void()> then = {}) {
  return {std::move(text), std::move(keys), "", [then](e2e::StepControl& c) {
            std::string failed = wait_for_raw_keys(c);
            if (failed.empty() && then) then();
            return failed;
          }};
}

std::string le16(unsigned v) { return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }

std::string random_bytes(std::mt19937& gen, size_t n) {
  std::uniform_int_distribution<int> byte(0, 255);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(byte(gen));
  return s;
}

// A BBS as DOS left it: MAIN/RENEGADE.DAT and MAIN/TORVANE.CFG, DATA/HISTORY.DAT and
// DATA/LASTON.DAT, every byte of the records drawn at random.
struct DosBbs {
  std::string main, data;
  std::string renegade, history, laston;
  std::string name = "The Sysop", location = "The |09Console";
};

void put_file(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  write_file(path, bytes);
}

DosBbs lay_out_bbs(const std::string& main, const std::string& data, const std::string& data_path, unsigned seed) {
  std::mt19937 gen(seed);
  DosBbs b;
  b.main = main;
  b.data = data;
  b.renegade = random_bytes(gen, system_size);
  b.renegade[0] = static_cast<char>(data_path.size());
  b.renegade.replace(1, data_path.size(), data_path);
  b.history = random_bytes(gen, history_size * 5);
  b.laston = random_bytes(gen, laston_size * 3);
  put_file(main + "/RENEGADE.DAT", b.renegade);
  put_file(main + "/TORVANE.CFG", b.name + "\r\n" + b.location + "\r\n");
  put_file(data + "/HISTORY.DAT", b.history);
  put_file(data + "/LASTON.DAT", b.laston);
  return b;
}

// The time as the records show it: 12-hour clock, a or p.
std::string time_stamp(const std::tm& t) {
  int hour = t.tm_hour == 0 ? 12 : t.tm_hour <= 12 ? t.tm_hour : t.tm_hour - 12;
  char s[32];
  std::snprintf(s, sizeof s, "%02d:%02d%c", hour, t.tm_min, t.tm_hour < 12 ? 'a' : 'p');
  return s;
}

// The records a run between start and end may compose: one per minute of the window (UTC, the
// harness's time zone).
std::vector<std::string> records_between(std::time_t start, std::time_t end,
                                         const std::function<std::string(const std::string&, int)>& compose) {
  std::vector<std::string> out;
  for (std::time_t t = start - start % 60; t <= end; t += 60) {
    std::tm u{};
    gmtime_r(&t, &u);
    out.push_back(compose(time_stamp(u), u.tm_wday));
  }
  return out;
}

bool one_of(const std::vector<std::string>& allowed, const std::string& s) {
  return std::find(allowed.begin(), allowed.end(), s) != allowed.end();
}

// Bytes as C escapes, for failure messages.
std::string shown(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    char b[8];
    std::snprintf(b, sizeof b, "\\x%02X", c);
    out += c >= 0x20 && c < 0x7F && c != '\\' ? std::string(1, static_cast<char>(c)) : b;
  }
  return out;
}

// After both answers: the system counter is 1, the last day's counter one more, the sysop on top
// of laston.dat at a minute of the run, the earlier callers one down, nothing else in DATA.
void expect_logon_written(const DosBbs& b, std::time_t start, std::time_t end) {
  std::string renegade = b.renegade;
  renegade.replace(system_counter, 4, std::string("\x01\0\0\0", 4));
  EXPECT_EQ(read_file(b.main + "/RENEGADE.DAT"), renegade) << "renegade.dat";
  std::string history = b.history;
  size_t at = history.size() - history_size + day_counter;
  history.replace(at, 2, le16(testing_support::le16(history, at) + 1u));
  EXPECT_EQ(read_file(b.data + "/HISTORY.DAT"), history) << "history.dat";
  std::string laston = read_file(b.data + "/LASTON.DAT");
  ASSERT_EQ(laston.size(), b.laston.size() + laston_size) << "laston.dat";
  EXPECT_EQ(laston.substr(laston_size), b.laston) << "laston.dat: the earlier callers moved one down";
  auto allowed = records_between(start, end, [&](const std::string& time, int day) {
    return e2e::caller_record(b.name, b.location, time, day, 0);
  });
  std::string record = laston.substr(0, laston_size);
  EXPECT_TRUE(one_of(allowed, record)) << "laston.dat: the new record " << shown(record);
  EXPECT_EQ(e2e::names_in(b.data), (std::vector<std::string>{"HISTORY.DAT", "LASTON.DAT"}))
      << "no other file in DATA";
}

// bbs_holder.exe: the BBS holding a file open (open), or another run holding its lock (lock),
// from when it says "holding" until hold_ms after the test lets it go.
class Holder {
 public:
  Holder(const std::string& dir, const std::string& name, const char* how, int hold_ms)
      : plan_(plain_run("bbs_holder.exe", dir, {name, how, std::to_string(hold_ms)})),
        go_(std::filesystem::path(dir).parent_path().string() + "/" + name + ".GO") {
    plan_.timeout_ms = 150000;  // past the holder's own bound of two minutes
  }
  ~Holder() { std::remove(go_.c_str()); }
  void start() {
    process_ = std::make_unique<e2e::Process>(plan_);
    const e2e::ProcessResult& r = process_->result();
    bool said = e2e::wait_for([&] { return process_->poll() || r.output.find('\n') != std::string::npos; },
                              run_timeout_ms);
    std::string line = r.output.substr(0, r.output.find('\n'));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    ASSERT_TRUE(said && line == "holding") << "bbs_holder: " << r.failure << " " << shown(r.output);
  }
  // Lets it go: it closes the file hold_ms from now.
  void release() { write_file(go_, ""); }
  // Lets it go, if not yet, and waits for its end.
  void finish() {
    if (!std::filesystem::exists(go_)) release();
    const e2e::ProcessResult& r = process_->finish();
    EXPECT_TRUE(r.failure.empty() && r.exited && r.exit_code == 0)
        << "bbs_holder: " << r.failure << " exit code " << r.exit_code << " " << shown(r.output);
  }

 private:
  e2e::ProcessPlan plan_;
  std::string go_;                         // the file that lets it go
  std::unique_ptr<e2e::Process> process_;  // killed with the holder, if still there
};

class WineRun : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string missing = missing_setup();
    if (!missing.empty()) FAIL() << missing;
    make_temp_dir(scratch_);
  }
  void TearDown() override {
    if (scratch_.path[0] != '\0') remove_temp_dir(scratch_);
    std::error_code ec;
    if (!outside_scratch_.empty()) std::filesystem::remove_all(outside_scratch_, ec);
  }
  std::string at(const std::string& relative) const { return std::string(scratch_.path) + "/" + relative; }
  // RG holds the main files, RG/DATA the data files; the data path C:\RG\DATA\ is found by the
  // search from the current directory.
  DosBbs rg_bbs(unsigned seed) const { return lay_out_bbs(at("RG"), at("RG/DATA"), "C:\\RG\\DATA\\", seed); }

  TempDir scratch_{};
  std::string outside_scratch_;  // a tree of the test's elsewhere (on wine's drive C:), removed after
};

void expect_exit(const e2e::RunResult& r, int code) {
  EXPECT_EQ(r.failure, "") << e2e::screen_dump(r);
  EXPECT_TRUE(r.exited && r.exit_code == code) << "exit code " << r.exit_code << ", not " << code << "\n"
                                              << e2e::screen_dump(r);
}

// Torvane answered Y, then second (Y or y), in the BBS's main directory: it ends with 0 and the
// logon is written whole. Returns the run for checks of its screen.
std::unique_ptr<e2e::RunResult> yes_yes(const DosBbs& b, const char* second = "y") {
  std::time_t start = 0;
  e2e::KeyStep logon = keys_at("Do you wish to logon localy?", "y", [&] { start = std::time(nullptr); });
  auto r = run_console(console_run("torvane.exe", b.main, {logon, keys_at("Do you wish to update files?", second)}));
  std::time_t end = std::time(nullptr);
  expect_exit(*r, 0);
  expect_logon_written(b, start, end);
  return r;
}

void expect_row_starts(const e2e::RunResult& r, int row, const std::string& text) {
  EXPECT_EQ(e2e::row_text(r, row).rfind(text, 0), 0u) << "row " << row << "\n" << e2e::screen_dump(r);
}

// Where the data directory lies: at its own drive path, or where only the search finds it.
struct Layout {
  const char* name;
  bool on_drive_c;
  unsigned seed;
};
void PrintTo(const Layout& l, std::ostream* os) { *os << l.name; }

class TorvaneYesYes : public WineRun, public ::testing::WithParamInterface<Layout> {};

TEST_P(TorvaneYesYes, CountsTheCallAndPutsTheSysopOnTop) {
  const Layout& l = GetParam();
  // C:\<folder>\DATA\ on wine's drive C: stands for itself: the main directory lies elsewhere,
  // where no search from it could find that directory. C:\RG\DATA\ is not on drive C: it is
  // RG/DATA at or above the current directory.
  std::string folder = "RG-E2E-" + std::to_string(getpid());
  std::string drive_tree = wine.prefix + "/drive_c/" + folder;
  if (l.on_drive_c) outside_scratch_ = drive_tree;
  ASSERT_FALSE(std::filesystem::exists(wine.prefix + "/drive_c/RG")) << "drive C: holds RG";
  DosBbs b = l.on_drive_c ? lay_out_bbs(at("MAIN"), drive_tree + "/DATA", "C:\\" + folder + "\\DATA\\", l.seed)
                          : rg_bbs(l.seed);
  auto r = yes_yes(b, "Y");
  expect_row_starts(*r, 5, "Do you wish to logon localy? (y/n) : Yes");
  expect_row_starts(*r, 6, "Do you wish to update files? (y/n) : Yes");
  const e2e::Cell& first = e2e::cell_at(*r, 1, 1);
  EXPECT_TRUE(first.glyph == "T" && first.fg == 11) << "the banner's first letter is not a light cyan T: \""
                                                     << first.glyph << "\" in " << first.fg;
  EXPECT_EQ(read_file(b.main + "/TORVANE.CFG"), b.name + "\r\n" + b.location + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(Layouts, TorvaneYesYes,
                         ::testing::Values(Layout{"AtItsDrivePath", true, 1}, Layout{"FoundByTheSearch", false, 2}),
                         [](const ::testing::TestParamInfo<Layout>& info) { return std::string(info.param.name); });

class Torvane : public WineRun {};

TEST_F(Torvane, FirstNoIgnoresOtherKeysAndChangesNothing) {
  DosBbs b = rg_bbs(3);
  e2e::Tree before = e2e::tree_of(scratch_.path);
  // "x" is ignored, and so is the break key: Torvane turns the break check off.
  const char* asked = "Do you wish to logon localy?";
  auto r = run_console(
      console_run("torvane.exe", b.main, {keys_at(asked, "x"), keys_at(asked, "\x03"), keys_at(asked, "n")}));
  expect_exit(*r, 0);
  expect_row_starts(*r, 5, "Do you wish to logon localy? (y/n) : No");
  EXPECT_EQ(e2e::row_of(*r, "^C"), 0) << e2e::screen_dump(*r);
  EXPECT_EQ(e2e::tree_difference(before, e2e::tree_of(scratch_.path)), "");
}

// Started with a standard stream closed: the keys still come from the console (not standard
// input), and the run goes as with all three open.
TEST_F(Torvane, RunsWithAStandardStreamClosed) {
  for (int fd : {1, 2}) {
    SCOPED_TRACE("descriptor " + std::to_string(fd) + " closed");
    std::string tree = "RUN" + std::to_string(fd) + "/RG";
    DosBbs b = lay_out_bbs(at(tree), at(tree + "/DATA"), "C:\\RG\\DATA\\", 20u + fd);
    std::time_t start = 0;
    e2e::KeyStep logon = keys_at("Do you wish to logon localy?", "y", [&] { start = std::time(nullptr); });
    e2e::RunPlan plan = console_run("torvane.exe", b.main, {logon, keys_at("Do you wish to update files?", "Y")});
    plan.closed_fds = {fd};
    auto r = run_console(plan);
    std::time_t end = std::time(nullptr);
    expect_exit(*r, 0);
    expect_logon_written(b, start, end);
  }
}

TEST_F(Torvane, FailedRunReportsAndLeavesThePanel) {
  DosBbs b = rg_bbs(4);
  std::remove((b.data + "/HISTORY.DAT").c_str());
  const std::string earlier = "An earlier report\r\n";
  write_file(b.main + "/ERROR.LOG", earlier);
  e2e::Tree before = e2e::tree_of(scratch_.path);
  auto r = run_console(console_run("torvane.exe", b.main, {keys_at("Do you wish to logon localy?", "y")}));
  expect_exit(*r, 2);  // file not found
  EXPECT_EQ(e2e::row_of(*r, "File not found"), 11) << "the error panel is not on the screen\n"
                                                    << e2e::screen_dump(*r);
  std::string log = read_file(b.main + "/ERROR.LOG");
  ASSERT_EQ(log.rfind(earlier, 0), 0u) << "ERROR.LOG was not appended to: " << shown(log);
  std::string report = log.substr(earlier.size());
  std::string problem;
  EXPECT_EQ(e2e::whole_reports(report, 2, "DOS ERROR      File not found", &problem), 1) << problem;
  EXPECT_NE(report.find("Exitcode = 2\r\n"), std::string::npos) << "the report lacks its exit code";
  EXPECT_NE(report.find("Do you wish to logon localy?"), std::string::npos) << "the report lacks the screen";
  // Only the log changed: laston.dat and renegade.dat are as they were.
  EXPECT_EQ(e2e::tree_difference(before, e2e::tree_of(scratch_.path)), "changed: /RG/ERROR.LOG\n");
}

// Torvane answered Y, Y while held keeps one of its files until 1 s or more after the first Y:
// the work of the first answer waits for it within the bound, saying so on the bottom row (line,
// black on light grey) until the file is free, then the whole logon is written.
void logon_waiting_for(const DosBbs& b, Holder& held, const char* what, const std::string& line) {
  std::time_t start = 0;
  long long asked_ms = 0, waited_ms = 0;
  e2e::KeyStep logon = keys_at("Do you wish to logon localy?", "y", [&] {
    start = std::time(nullptr);
    asked_ms = e2e::monotonic_ms();
    held.release();
  });
  auto during = std::make_unique<e2e::RunResult>();
  e2e::KeyStep waiting{line, "", "", [&](e2e::StepControl& c) {
                         c.copy_screen_to(*during);
                         return std::string();
                       }};
  e2e::KeyStep update = keys_at("Do you wish to update files?", "y", [&] {
    waited_ms = e2e::monotonic_ms() - asked_ms;
    held.finish();
  });
  auto r = run_console(console_run("torvane.exe", b.main, {logon, waiting, update}));
  std::time_t end = std::time(nullptr);
  expect_exit(*r, 0);
  EXPECT_GE(waited_ms, 1000) << "the first answer did not wait for the " << what;
  expect_logon_written(b, start, end);
  EXPECT_EQ(e2e::row_text(*during, 25), line) << e2e::screen_dump(*during);
  const e2e::Cell& first = e2e::cell_at(*during, 1, 25);
  EXPECT_TRUE(first.fg == 0 && first.bg == 7) << first.fg << " on " << first.bg;
  EXPECT_EQ(e2e::row_of(*r, "waiting for"), 0) << "the line stayed\n" << e2e::screen_dump(*r);
}

TEST_F(Torvane, SharesWithTheBbsAndWaitsForTheLock) {
  // The BBS has HISTORY.DAT open; another run holds the lock of LASTON.DAT until 2.5 s after the
  // first Y. Torvane opens both beside them, waits for the lock, then does all its work.
  DosBbs b = rg_bbs(6);
  Holder bbs_open(b.data, "HISTORY.DAT", "open", 0);
  Holder other_run(b.data, "LASTON.DAT", "lock", 2500);
  ASSERT_NO_FATAL_FAILURE(bbs_open.start());
  ASSERT_NO_FATAL_FAILURE(other_run.start());
  logon_waiting_for(b, other_run, "lock", "waiting for LASTON.DAT, held by another program (up to 5 s)");
}

TEST_F(Torvane, WaitsOutAFileHeldWithoutSharing) {
  // A backup holds HISTORY.DAT without sharing it until 1.5 s after the first Y: Torvane's open
  // is busy meanwhile, waits within the lock's bound, then does all its work.
  DosBbs b = rg_bbs(7);
  Holder backup(b.data, "HISTORY.DAT", "exclusive", 1500);
  ASSERT_NO_FATAL_FAILURE(backup.start());
  // An unshared hold in Windows' own words.
  logon_waiting_for(b, backup, "file", "waiting for HISTORY.DAT, held without sharing by another program (up to 5 s)");
  EXPECT_FALSE(std::filesystem::exists(b.main + "/ERROR.LOG"));
}

TEST_F(Torvane, DataPathInCodePage437) {
  // The data path C:\RG\D<0x8E>TA\ is C:\RG\D\u00C4TA\ (A with diaeresis), as the BBS wrote it under
  // DOS; the ANSI code page would read the byte as another letter.
  std::string folder = reinterpret_cast<const char*>(u8"D\u00C4TA");
  DosBbs b = lay_out_bbs(at("RG"), at("RG/" + folder), "C:\\RG\\D\x8ETA\\", 8);
  std::filesystem::create_directories(at(reinterpret_cast<const char*>(u8"RG/D\u017DTA")));  // 0x8E in code page 1252
  yes_yes(b);
}

TEST_F(Torvane, AShareIsTheHostsOwn) {
  // wine serves \\SERVER\SHARE\ from dosdevices/unc/SERVER/SHARE of its prefix: here a link to
  // the test's tree, so the data path \\RGSRV-pid\SHARE\RG\DATA\ is the share's directory, as
  // a Windows host reaches it over the network.
  std::string server = "RGSRV-" + std::to_string(getpid());
  std::string unc = wine.prefix + "/dosdevices/unc";
  std::filesystem::create_directories(unc);
  std::filesystem::create_directory_symlink(at("SERVER"), unc + "/" + server);
  outside_scratch_ = unc + "/" + server;
  DosBbs b = lay_out_bbs(at("MAIN"), at("SERVER/SHARE/RG/DATA"), "\\\\" + server + "\\SHARE\\RG\\DATA\\", 10);
  yes_yes(b);
}

TEST_F(Torvane, AShareIsNeverAFolderOnTheCurrentDrive) {
  // The data path \\RGSRV-pid\SHARE\RG\DATA\ names a server that does not exist, while drive C:
  // (the current drive) and the search from the main directory both hold SHARE\RG\DATA under
  // a folder of the server's name: neither is taken, the run ends at the path, and nothing
  // there changes.
  std::string server = "RGSRV-" + std::to_string(getpid());
  std::string drive_tree = wine.prefix + "/drive_c/" + server;
  outside_scratch_ = drive_tree;
  DosBbs b = lay_out_bbs(at("MAIN"), drive_tree + "/SHARE/RG/DATA", "\\\\" + server + "\\SHARE\\RG\\DATA\\", 9);
  put_file(at(server + "/SHARE/RG/DATA/HISTORY.DAT"), b.history);
  put_file(at(server + "/SHARE/RG/DATA/LASTON.DAT"), b.laston);
  e2e::Tree before = e2e::tree_of(scratch_.path);
  e2e::Tree drive_before = e2e::tree_of(drive_tree);
  auto r = run_console(console_run("torvane.exe", b.main, {keys_at("Do you wish to logon localy?", "y")}));
  ASSERT_EQ(r->failure, "") << e2e::screen_dump(*r);
  EXPECT_TRUE(r->exited && r->exit_code == 3) << "exit code " << r->exit_code << ", not path not found (3)\n"
                                               << e2e::screen_dump(*r);
  EXPECT_EQ(e2e::tree_difference(drive_before, e2e::tree_of(drive_tree)), "") << "drive C: changed";
  EXPECT_EQ(e2e::tree_difference(before, e2e::tree_of(scratch_.path)), "new: /MAIN/ERROR.LOG\n");
}

// A prefix that shares the test prefix's drive C: and registry but has no unc folder: wine then
// knows no network names at all, and answers a look at \\SERVER\SHARE\... with bad device type
// (66) where Windows says 53 or 67. It has a wineserver of its own, ended with it.
class PrefixWithoutShares {
 public:
  PrefixWithoutShares() {
    make_temp_dir(dir_);
    path_ = dir_.path;
    namespace fs = std::filesystem;
    for (const char* f : {"system.reg", "user.reg", "userdef.reg", ".update-timestamp"})
      fs::copy_file(wine.prefix + "/" + f, path_ + "/" + f);
    fs::create_directory_symlink(wine.prefix + "/drive_c", path_ + "/drive_c");
    fs::create_directory(path_ + "/dosdevices");
    fs::create_directory_symlink("../drive_c", path_ + "/dosdevices/c:");
    fs::create_directory_symlink("/", path_ + "/dosdevices/z:");
  }
  ~PrefixWithoutShares() {
    e2e::ProcessPlan stop;
    stop.program = wine.run;
    stop.args = {path_, "--stop"};
    stop.input_file = "/dev/null";
    e2e::run_process(stop);
    remove_temp_dir(dir_);  // the link to drive C: goes, never what it points to
  }
  const std::string& path() const { return path_; }

 private:
  TempDir dir_{};
  std::string path_;
};

// A data path on a server that is not there is path not found (3), in a run and in --check,
// whichever answer of that kind the system gives; before, wine's 66 ended both as "DOS ERROR, 66".
TEST_F(Torvane, AServerThatIsNotThereIsPathNotFound) {
  PrefixWithoutShares prefix;
  DosBbs b = lay_out_bbs(at("MAIN"), at("DATA"), "\\\\NOSUCHSRV\\SHARE\\BBS\\DATA\\", 14);
  e2e::Tree before = e2e::tree_of(scratch_.path);
  e2e::ProcessPlan check = plain_run("torvane.exe", b.main, {"--check"});
  check.args[0] = prefix.path();
  e2e::ProcessResult c = e2e::run_process(check);
  EXPECT_TRUE(c.exited && c.exit_code == 3) << "exit code " << c.exit_code << "\n" << shown(c.output);
  EXPECT_NE(c.output.find("verdict: a run would fail at history.dat with code 3 (DOS ERROR, Path not found)"),
            std::string::npos)
      << shown(c.output);
  EXPECT_EQ(c.output.find("66"), std::string::npos) << shown(c.output);
  e2e::RunPlan run = console_run("torvane.exe", b.main, {keys_at("Do you wish to logon localy?", "y")});
  run.args[0] = prefix.path();
  auto r = run_console(run);
  expect_exit(*r, 3);
  EXPECT_NE(e2e::row_of(*r, "Path not found"), 0) << e2e::screen_dump(*r);
  EXPECT_EQ(e2e::tree_difference(before, e2e::tree_of(scratch_.path)), "new: /MAIN/ERROR.LOG\n");
}

// --check names the rule the run's resolver applied, as it applied it: a drive path that stands
// for itself is the drive's own directory, and a share in backslashes is that share's.
TEST_F(Torvane, CheckNamesTheDrivesOwnDirectory) {
  std::string folder = "RG-CHK-" + std::to_string(getpid());
  std::string drive_tree = wine.prefix + "/drive_c/" + folder;
  outside_scratch_ = drive_tree;
  DosBbs b = lay_out_bbs(at("MAIN"), drive_tree + "/DATA", "C:\\" + folder + "\\DATA\\", 12);
  e2e::ProcessResult r = e2e::run_process(plain_run("torvane.exe", b.main, {"--check"}));
  EXPECT_TRUE(r.exited && r.exit_code == 0) << "exit code " << r.exit_code << "\n" << shown(r.output);
  EXPECT_NE(r.output.find("data directory: C:\\" + folder + "\\DATA (the drive's own directory)\r\n"), std::string::npos)
      << shown(r.output);
}

TEST_F(Torvane, CheckNamesTheShare) {
  std::string server = "RGSRV-" + std::to_string(getpid());
  std::string unc = wine.prefix + "/dosdevices/unc";
  std::filesystem::create_directories(unc);
  std::filesystem::create_directory_symlink(at("SERVER"), unc + "/" + server);
  outside_scratch_ = unc + "/" + server;
  DosBbs b = lay_out_bbs(at("MAIN"), at("SERVER/SHARE/RG/DATA"), "\\\\" + server + "\\SHARE\\RG\\DATA\\", 13);
  e2e::ProcessResult r = e2e::run_process(plain_run("torvane.exe", b.main, {"--check"}));
  EXPECT_TRUE(r.exited && r.exit_code == 0) << "exit code " << r.exit_code << "\n" << shown(r.output);
  EXPECT_NE(r.output.find("data directory: \\\\" + server + "\\SHARE\\RG\\DATA (on the share \\\\" + server +
                          "\\SHARE)\r\n"),
            std::string::npos)
      << shown(r.output);
}

class Kelpward : public WineRun {};

TEST_F(Kelpward, ReplacesLastonWithItsOneRecord) {
  std::string here = at("DATA");
  put_file(here + "/LASTON.DAT", std::string(laston_size * 40, 'x'));
  std::time_t start = std::time(nullptr);
  auto r = run_console(console_run("kelpward.exe", here));
  std::time_t end = std::time(nullptr);
  expect_exit(*r, 0);
  EXPECT_NE(e2e::row_of(*r, "Laston.dat created"), 0) << "the closing message is not on the screen\n"
                                                      << e2e::screen_dump(*r);
  EXPECT_EQ(e2e::names_in(here), std::vector<std::string>{"LASTON.DAT"});
  std::string laston = read_file(here + "/LASTON.DAT");
  EXPECT_TRUE(one_of(records_between(start, end, e2e::kelpward_record), laston))
      << "laston.dat is not the one new record: " << shown(laston);
}

// NO_COLOR set and not empty: the console reads it once and the painter draws the same screen in
// light grey on black; set but empty, in colour as always.
TEST_F(Kelpward, NoColourDrawsTheSameScreenInGrey) {
  std::string here = at("DATA");
  auto run = [&](const char* no_color) {
    put_file(here + "/LASTON.DAT", std::string(laston_size * 3, 'x'));
    e2e::RunPlan plan = console_run("kelpward.exe", here);
    plan.extra_env.push_back(no_color);
    auto r = run_console(plan);
    expect_exit(*r, 0);
    return r;
  };
  auto coloured = run("NO_COLOR=");
  auto plain = run("NO_COLOR=1");
  ASSERT_FALSE(HasFailure());
  int coloured_cells = 0;
  for (int row = 1; row <= e2e::screen_rows; ++row) {
    EXPECT_EQ(e2e::row_text(*plain, row, false), e2e::row_text(*coloured, row, false)) << "row " << row;
    for (int column = 1; column <= e2e::screen_columns; ++column) {
      const e2e::Cell& p = e2e::cell_at(*plain, column, row);
      const e2e::Cell& k = e2e::cell_at(*coloured, column, row);
      EXPECT_TRUE(p.fg == 7 && p.bg == 0) << "column " << column << ", row " << row << ": " << p.fg << " on " << p.bg;
      if (k.glyph != " " && (k.fg != 7 || k.bg != 0)) ++coloured_cells;
    }
  }
  EXPECT_GT(coloured_cells, 0) << "the usual run shows no colour\n" << e2e::screen_dump(*coloured);
}

// No console and every standard stream closed, as a scheduler may start it: the one record all
// the same.
TEST_F(Kelpward, CreatesTheFileWithEveryStandardStreamClosed) {
  std::string here = at("DATA");
  put_file(here + "/LASTON.DAT", std::string(laston_size * 3, 'x'));
  e2e::ProcessPlan plan = plain_run("kelpward.exe", here);
  plan.closed_fds = {0, 1, 2};
  std::time_t start = std::time(nullptr);
  e2e::ProcessResult r = e2e::run_process(plan);
  std::time_t end = std::time(nullptr);
  ASSERT_EQ(r.failure, "") << shown(r.output);
  EXPECT_TRUE(r.exited && r.exit_code == 0) << "exit code " << r.exit_code;
  std::string laston = read_file(here + "/LASTON.DAT");
  EXPECT_TRUE(one_of(records_between(start, end, e2e::kelpward_record), laston))
      << "laston.dat is not the one new record: " << shown(laston);
}

TEST_F(Kelpward, EndsAtCtrlCWith255) {
  // Ctrl-C is the key 3, and Kelpward keeps the break check on: "^C", then 255. The key goes as
  // soon as the banner shows, during the pauses that follow it; a run quicker than the key is
  // tried again.
  for (int attempt = 0; attempt < 3; ++attempt) {
    std::string here = at("DATA" + std::to_string(attempt));
    ASSERT_EQ(mkdir(here.c_str(), 0755), 0);
    auto r = run_console(console_run("kelpward.exe", here, {keys_at("Laston.dat Creater", "\x03")}));
    ASSERT_EQ(r->failure, "") << e2e::screen_dump(*r);
    if (r->exited && r->exit_code == 0 && e2e::row_of(*r, "Laston.dat created") != 0) continue;
    expect_exit(*r, 255);
    EXPECT_NE(e2e::row_of(*r, "^C"), 0) << "no ^C on the screen\n" << e2e::screen_dump(*r);
    // Then, on standard error, what stopped it.
    EXPECT_GT(e2e::row_of(*r, "kelpward: stopped by the break key (Ctrl-C); exit code 255"), e2e::row_of(*r, "^C"))
        << e2e::screen_dump(*r);
    return;
  }
  FAIL() << "every run ended before the key came";
}

// Another program holds LASTON.DAT past Kelpward's end, by the lock between runs (another run)
// or without sharing it (a virus scanner): after the one 5 s bound the run ends with access
// denied and the standard message, the file untouched.
class KelpwardHeld : public WineRun, public ::testing::WithParamInterface<const char*> {};

TEST_P(KelpwardHeld, GivesUpAtTheBoundWith5) {
  std::string here = at("DATA");
  const std::string old(laston_size * 2, 'o');
  put_file(here + "/LASTON.DAT", old);
  Holder holder(here, "LASTON.DAT", GetParam(), 0);
  ASSERT_NO_FATAL_FAILURE(holder.start());
  e2e::RunPlan plan = console_run("kelpward.exe", here);
  plan.timeout_ms = 60000;
  auto r = run_console(plan);
  holder.finish();
  expect_exit(*r, 5);
  EXPECT_TRUE(r->elapsed_ms >= 4500 && r->elapsed_ms < 7000) << "gave up after " << r->elapsed_ms
                                                             << " ms, not at the 5 s bound";
  EXPECT_NE(e2e::row_of(*r, "Runtime error 005 at "), 0) << "no standard message on the screen\n"
                                                         << e2e::screen_dump(*r);
  EXPECT_EQ(read_file(here + "/LASTON.DAT"), old) << "laston.dat changed";
}

INSTANTIATE_TEST_SUITE_P(Holds, KelpwardHeld, ::testing::Values("lock", "exclusive"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param) == "lock" ? std::string("ByTheLock")
                                                                    : std::string("WithoutSharing");
                         });

// --check where a file stays held without sharing past the bound: the hold is named, and it is the
// cause of the refusal, as the file's attributes allow writing.
TEST_F(Kelpward, CheckNamesAnUnsharedHoldAsTheCause) {
  std::string here = at("DATA");
  put_file(here + "/LASTON.DAT", std::string(laston_size, 'o'));
  Holder holder(here, "LASTON.DAT", "exclusive", 0);
  ASSERT_NO_FATAL_FAILURE(holder.start());
  e2e::ProcessPlan plan = plain_run("kelpward.exe", here, {"--check"});
  plan.timeout_ms = 60000;
  e2e::ProcessResult r = e2e::run_process(plan);
  holder.finish();
  EXPECT_TRUE(r.exited && r.exit_code == 5) << "exit code " << r.exit_code << "\n" << shown(r.output);
  EXPECT_NE(r.output.find("\r\nlaston.dat: held without sharing by another program; a run waits up to 5 s\r\n"),
            std::string::npos)
      << shown(r.output);
  EXPECT_NE(r.output.find("\r\nlaston.dat: this run: "), std::string::npos) << shown(r.output);
  EXPECT_NE(r.output.find("\r\nlaston.dat: why: another program holds it; a run waits, then gives up\r\n"),
            std::string::npos)
      << shown(r.output);
}

// Ctrl-C while Kelpward waits for a LASTON.DAT that another program holds without sharing: the
// wait takes the key from the console at its next try and the run ends as at any break, "^C"
// and 255, long before the bound and with the file untouched; the key is not left in the
// console for the next command. The key goes once the banner shows and the wait has begun.
TEST_F(Kelpward, ABreakDuringTheWaitForAHeldFileEndsItWith255) {
  std::string here = at("DATA");
  const std::string old(laston_size * 2, 'o');
  put_file(here + "/LASTON.DAT", old);
  Holder holder(here, "LASTON.DAT", "exclusive", 0);
  ASSERT_NO_FATAL_FAILURE(holder.start());
  long long key_ms = 0;
  e2e::RunPlan plan = console_run("kelpward.exe", here, {keys_at("Laston.dat Creater", "\x03", [&] {
                                                          usleep(500 * 1000);
                                                          key_ms = e2e::monotonic_ms();
                                                        })});
  plan.timeout_ms = 60000;
  auto r = run_console(plan);
  long long ended_after_key_ms = e2e::monotonic_ms() - key_ms;
  holder.finish();
  ASSERT_EQ(r->failure, "") << e2e::screen_dump(*r);
  expect_exit(*r, 255);
  EXPECT_NE(e2e::row_of(*r, "^C"), 0) << "no ^C on the screen\n" << e2e::screen_dump(*r);
  EXPECT_EQ(e2e::row_of(*r, "Runtime error"), 0) << "the wait ran to its bound\n" << e2e::screen_dump(*r);
  EXPECT_EQ(e2e::row_of(*r, "Creating file"), 0) << e2e::screen_dump(*r);
  EXPECT_LT(ended_after_key_ms, 4000) << "the break was not taken during the wait";
  std::printf("[ measured ] the run ended %lld ms after the key\n", ended_after_key_ms);
  EXPECT_EQ(read_file(here + "/LASTON.DAT"), old) << "laston.dat changed";
}

TEST_F(Kelpward, StandardMessageEndsInOneCrLf) {
  // Standard output is binary: the message's own CR LF comes out as it is, not as CR CR LF. A
  // read-only LASTON.DAT (no write bit: the read-only attribute under wine) is access denied.
  // No console here: the screen goes nowhere, standard output to the pipe.
  std::string here = at("DATA");
  put_file(here + "/LASTON.DAT", std::string(laston_size, 'o'));
  ASSERT_EQ(chmod((here + "/LASTON.DAT").c_str(), 0444), 0);
  e2e::ProcessResult r = e2e::run_process(plain_run("kelpward.exe", here));
  EXPECT_EQ(r.failure, "");
  EXPECT_TRUE(r.exited && r.exit_code == 5) << "exit code " << r.exit_code << ", not 5";
  // The failure line follows on standard error, in the same pipe, in Windows words: the cause is
  // the read-only attribute, as --check's why: line says.
  // Asking the file's facts for the cause makes wine itself say on standard error that it cannot
  // read the volume's label: wine's own lines, which Windows does not write, are let through.
  static const std::regex message("Runtime error 005 at [0-9A-F]{4}:[0-9A-F]{4}\\.\r\n(?:wine: [^\r\n]*\n)*"
                                  "kelpward: laston\\.dat \\(Z:\\\\[^\r\n]*"
                                  "\\\\DATA\\\\LASTON\\.DAT: the read-only attribute\\): code 5 \\(DOS ERROR, File "
                                  "access denied\\); try "
                                  "kelpward --check\r\n");
  EXPECT_TRUE(std::regex_match(r.output, message)) << "standard output and error: " << shown(r.output);
}

// --check under Windows' own opens: the good tree, then one without history.dat, whose exit code is
// that of a real run on the same tree; neither check changes a byte or a time.
TEST_F(Torvane, CheckPredictsTheRunAndTouchesNothing) {
  DosBbs b = rg_bbs(6);
  e2e::Tree before = e2e::tree_of(scratch_.path);
  e2e::ProcessResult good = e2e::run_process(plain_run("torvane.exe", b.main, {"--check"}));
  EXPECT_TRUE(good.exited && good.exit_code == 0) << "exit code " << good.exit_code << "\n" << shown(good.output);
  EXPECT_NE(good.output.find("verdict: a logon here would succeed"), std::string::npos) << shown(good.output);
  EXPECT_NE(good.output.find("history.dat: today's call counter"), std::string::npos) << shown(good.output);
  // No ERROR.LOG yet: the directory's own answer, not a failure to ask it.
  EXPECT_NE(good.output.find("; a report would create it there"), std::string::npos) << shown(good.output);
  EXPECT_EQ(e2e::tree_difference(before, e2e::tree_of(scratch_.path)), "");

  std::remove((b.data + "/HISTORY.DAT").c_str());
  before = e2e::tree_of(scratch_.path);
  e2e::ProcessResult missing = e2e::run_process(plain_run("torvane.exe", b.main, {"--check"}));
  EXPECT_TRUE(missing.exited && missing.exit_code == 2) << "exit code " << missing.exit_code << "\n"
                                                        << shown(missing.output);
  EXPECT_NE(missing.output.find("history.dat: no history.dat (any case) in "), std::string::npos) << shown(missing.output);
  EXPECT_EQ(e2e::tree_difference(before, e2e::tree_of(scratch_.path)), "") << "ERROR.LOG made by --check?";
  auto r = run_console(console_run("torvane.exe", b.main, {keys_at("Do you wish to logon localy?", "y")}));
  expect_exit(*r, missing.exit_code);
}

// --check in Windows words: the data directory's parts joined by backslashes, as every path is;
// the UTF-8 note's PowerShell line on the file by the name it lies under; and the first record of
// a missing history.dat made in PowerShell, at its Windows path.
TEST_F(Torvane, CheckSpeaksInWindowsWords) {
  DosBbs b = rg_bbs(8);
  put_file(b.main + "/TORVANE.CFG", "\xEF\xBB\xBFJos\xC3\xA9\r\nHere\r\n");
  std::remove((b.data + "/HISTORY.DAT").c_str());
  e2e::ProcessResult r = e2e::run_process(plain_run("torvane.exe", b.main, {"--check"}));
  EXPECT_TRUE(r.exited && r.exit_code == 2) << "exit code " << r.exit_code << "\n" << shown(r.output);
  EXPECT_NE(r.output.find(" (the nearest holding RG\\DATA at or above here: "), std::string::npos) << shown(r.output);
  EXPECT_EQ(r.output.find('/'), std::string::npos) << "a path with a forward slash: " << shown(r.output);
  EXPECT_NE(r.output.find("\r\nnote: to convert it, in PowerShell in this directory:\r\n"
                          "note: $t = Get-Content 'TORVANE.CFG' -Encoding UTF8 -ErrorAction Stop; "
                          "[IO.File]::WriteAllLines(\"$PWD\\TORVANE.CFG\", $t, [Text.Encoding]::GetEncoding(437))\r\n"),
            std::string::npos)
      << shown(r.output);
  EXPECT_EQ(r.output.find("sed "), std::string::npos) << shown(r.output);
  const std::string missing = "\r\nhistory.dat: no history.dat (any case) in ";
  size_t at = r.output.find(missing);
  ASSERT_NE(at, std::string::npos) << shown(r.output);
  at += missing.size();
  std::string data = r.output.substr(at, r.output.find(": code 2", at) - at);
  EXPECT_NE(r.output.find("\r\nfix: history.dat needs a first record (the BBS fills it in); in PowerShell:\r\n"
                          "fix: [IO.File]::WriteAllBytes('" + data + "\\HISTORY.DAT', (New-Object byte[] 45))\r\n"),
            std::string::npos)
      << shown(r.output);
}

// ERROR.LOG read back on Windows: after a failed run and the tree mended, --check names the
// operation at the report's address and how its file is met now, at its Windows path.
TEST_F(Torvane, CheckReadsTheLastReportBack) {
  DosBbs b = rg_bbs(9);
  std::string history = read_file(b.data + "/HISTORY.DAT");
  std::remove((b.data + "/HISTORY.DAT").c_str());
  auto r = run_console(console_run("torvane.exe", b.main, {keys_at("Do you wish to logon localy?", "y")}));
  expect_exit(*r, 2);
  put_file(b.data + "/HISTORY.DAT", history);
  e2e::ProcessResult c = e2e::run_process(plain_run("torvane.exe", b.main, {"--check"}));
  EXPECT_TRUE(c.exited && c.exit_code == 0) << "exit code " << c.exit_code << "\n" << shown(c.output);
  EXPECT_NE(c.output.find("\r\nERROR.LOG: 1 report of failed runs in it\r\n"), std::string::npos) << shown(c.output);
  std::regex named("\r\nERROR\\.LOG: in this build, [0-9A-F]{4}:[0-9A-F]{4} is the open of history\\.dat\r\n"
                   "ERROR\\.LOG: met well now, as found above:\r\nhistory\\.dat: found as [A-Z]:\\\\[^/\r\n]*"
                   "\\\\HISTORY\\.DAT\r\n");
  EXPECT_TRUE(std::regex_search(c.output, named)) << shown(c.output);
}

// --check in a console window: the code page 437 letters of the sysop name as the screen shows
// them, whatever the console's output code page (wine's is 437 here, so UTF-8 bytes would show
// as two or three wrong letters each); through a pipe the same line as its UTF-8 bytes, ending in
// CR LF as the C library's text-mode output ends it.
TEST_F(Torvane, CheckShowsTheSysopsLettersInTheConsoleAndUtf8InAPipe) {
  DosBbs b = rg_bbs(7);
  put_file(b.main + "/TORVANE.CFG", "Gro\xE1 \x8Erger\r\nThe |09Console\r\n");
  const std::string name = "Gro\xC3\x9F \xC3\x84rger";  // Groß Ärger
  auto r = run_console(console_run("torvane.exe", b.main, {}, {"--check"}));
  expect_exit(*r, 0);
  int row = e2e::row_of(*r, "sysop name: ");
  ASSERT_NE(row, 0) << e2e::screen_dump(*r);
  EXPECT_EQ(e2e::row_text(*r, row), "sysop name: \"" + name + "\"") << e2e::screen_dump(*r);
  EXPECT_NE(e2e::row_of(*r, "verdict: a logon here would succeed"), 0) << e2e::screen_dump(*r);

  e2e::ProcessResult piped = e2e::run_process(plain_run("torvane.exe", b.main, {"--check"}));
  EXPECT_TRUE(piped.exited && piped.exit_code == 0) << "exit code " << piped.exit_code << "\n" << shown(piped.output);
  EXPECT_NE(piped.output.find("\r\nsysop name: \"" + name + "\"\r\nlocation: "), std::string::npos)
      << shown(piped.output);
}

// A console window larger than the screen, full of earlier text: the run blanks the whole window,
// draws its screen at the top left as in an 80 x 25 one, and the prompt comes right after its last
// line. Each run in a fresh tree; the same run in an 80 x 25 terminal says what the screen is.
struct WindowCase {
  const char* name;
  const char* exe;
  bool without_history;  // HISTORY.DAT removed: Torvane fails with file not found, the panel shows
  int exit_code;
};
void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.name; }

class LargerConsole : public WineRun, public ::testing::WithParamInterface<WindowCase> {
 protected:
  std::unique_ptr<e2e::RunResult> run(const std::string& tree, int rows, int columns) {
    const WindowCase& c = GetParam();
    DosBbs b = lay_out_bbs(at(tree), at(tree + "/DATA"), "C:\\RG\\DATA\\", 7);
    if (c.without_history) std::remove((b.data + "/HISTORY.DAT").c_str());
    std::vector<e2e::KeyStep> steps;
    if (std::string(c.exe) == "torvane.exe") {
      steps.push_back(keys_at("Do you wish to logon localy?", "y"));
      if (!c.without_history) steps.push_back(keys_at("Do you wish to update files?", "y"));
    }
    e2e::RunPlan plan = console_run(c.exe, std::string(c.exe) == "torvane.exe" ? b.main : b.data, steps);
    plan.rows = rows;
    plan.columns = columns;
    if (rows != e2e::screen_rows || columns != e2e::screen_columns) plan.earlier_screen = e2e::busy_window(rows, columns);
    auto r = run_console(plan);
    expect_exit(*r, c.exit_code);
    // The trees lie apart, and the failure line names each one's own; it wraps at the window's width.
    EXPECT_EQ(e2e::remove_failure_line(*r, std::string(c.exe).substr(0, std::string(c.exe).size() - 4)),
              c.exit_code >= 2)
        << e2e::screen_dump(*r);
    return r;
  }
};

TEST_P(LargerConsole, ClearsTheWholeWindowAndDrawsTheScreenAtItsTopLeft) {
  auto plain = run("A/RG", e2e::screen_rows, e2e::screen_columns);
  auto r = run("B/RG", 35, 120);
  ASSERT_FALSE(HasFailure());
  e2e::expect_window_owned(*plain, *r);
}

INSTANTIATE_TEST_SUITE_P(Runs, LargerConsole,
                         ::testing::Values(WindowCase{"Logon", "torvane.exe", false, 0},
                                           WindowCase{"Panel", "torvane.exe", true, 2},
                                           WindowCase{"Kelpward", "kelpward.exe", false, 0}),
                         [](const ::testing::TestParamInfo<WindowCase>& info) { return std::string(info.param.name); });

// The same path as wine's drive Z: (the root) names it.
std::string windows_path(const std::string& path) {
  std::string w = "Z:" + path;
  std::replace(w.begin(), w.end(), '/', '\\');
  return w;
}

// README.txt's LOGON.BAT, run by cmd in the console as the zip gives it (its C:\RG the tree's
// main directory, torvane.exe beside the files): each way a run ends gets its own words, and the
// two kinds of exit code 0, declined and recorded, are told apart.
TEST_F(WineRun, TheReadmesBatchFileTellsEachEndingApart) {
  std::string readme = read_file(std::string(RG_WINE_SOURCE_DIR) + "/packaging/windows/README.txt");
  size_t from = readme.find("  @echo off\r\n");
  ASSERT_NE(from, std::string::npos) << "no batch file in README.txt";
  size_t to = readme.find("  :end\r\n", from);
  ASSERT_NE(to, std::string::npos);
  std::string bat;
  for (size_t at = from; at < to + 9;) {
    size_t end = readme.find("\r\n", at);
    bat += readme.substr(at + 2, end - at - 2) + "\r\n";  // without the README's indentation
    at = end + 2;
  }
  const struct {
    const char* name;
    std::vector<e2e::KeyStep> keys;
    bool history_gone;
    const char* said;
  } cases[] = {
      {"declined", {keys_at("Do you wish to logon localy?", "n")}, false, "Declined: nothing changed."},
      {"recorded",
       {keys_at("Do you wish to logon localy?", "y"), keys_at("Do you wish to update files?", "y")},
       false,
       "Logon recorded."},
      {"second answer N",
       {keys_at("Do you wish to logon localy?", "y"), keys_at("Do you wish to update files?", "n")},
       false,
       "The counters were not updated (code 1)."},
      {"a failure", {keys_at("Do you wish to logon localy?", "y")}, true,
       "Failed with code 2: see ERROR.LOG, then run torvane --check."},
  };
  unsigned seed = 40;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string tree = at("TREE" + std::to_string(seed));
    DosBbs b = lay_out_bbs(tree + "/RG", tree + "/RG/DATA", "C:\\RG\\DATA\\", seed++);
    if (c.history_gone) {
      ASSERT_EQ(std::remove((b.data + "/HISTORY.DAT").c_str()), 0);
    }
    std::filesystem::copy_file(wine.build + "/torvane.exe", b.main + "/torvane.exe");
    std::string here = bat;
    const std::string example = "cd /d C:\\RG";
    ASSERT_NE(here.find(example), std::string::npos) << bat;
    here.replace(here.find(example), example.size(), "cd /d " + windows_path(b.main));
    put_file(tree + "/LOGON.BAT", here);
    e2e::RunPlan plan = console_run("torvane.exe", tree, c.keys);
    plan.args = {wine.prefix, "cmd", "/c", windows_path(tree + "/LOGON.BAT")};
    plan.rows = 40;  // the screen, the failure line and the batch file's words below it
    auto r = run_console(plan);
    ASSERT_EQ(r->failure, "") << e2e::screen_dump(*r);
    EXPECT_NE(e2e::row_of(*r, c.said), 0) << e2e::screen_dump(*r);
  }
}

// --check on Windows writes paths as Windows does: backslashes, and each name as it lies on disk
// (the files are upper case, the run asks for them in lower case).
TEST_F(Torvane, CheckShowsWindowsPathsWithTheNamesOnDisk) {
  DosBbs b = rg_bbs(14);
  e2e::ProcessResult r = e2e::run_process(plain_run("torvane.exe", b.main, {"--check"}));
  EXPECT_TRUE(r.exited && r.exit_code == 0) << "exit code " << r.exit_code << "\n" << shown(r.output);
  for (const std::string& line :
       {"current directory: " + windows_path(b.main) + "\r\n", "torvane.cfg: found as " + windows_path(b.main) + "\\TORVANE.CFG\r\n",
        "renegade.dat: found as " + windows_path(b.main) + "\\RENEGADE.DAT\r\n",
        "history.dat: found as " + windows_path(b.data) + "\\HISTORY.DAT\r\n",
        "laston.dat: found as " + windows_path(b.data) + "\\LASTON.DAT\r\n"})
    EXPECT_NE(r.output.find(line), std::string::npos) << line << "\n" << shown(r.output);
  // Names match in any case there, so the file itself is no second entry.
  EXPECT_EQ(r.output.find("note: "), std::string::npos) << shown(r.output);
  EXPECT_EQ(r.output.find("Z:/"), std::string::npos) << shown(r.output);
}

// A share that is not there is named as typed, with no search a run does not make; a drive that
// does not exist is noted, as the run then looks at or above the current directory.
TEST_F(Torvane, CheckNamesAMissingShareAndAMissingDriveAsTheyAre) {
  std::string server = "RGNONE-" + std::to_string(getpid());
  DosBbs b = lay_out_bbs(at("MAIN"), at("DATA"), "\\\\" + server + "\\NOPE\\RG\\DATA\\", 15);
  e2e::ProcessResult r = e2e::run_process(plain_run("torvane.exe", b.main, {"--check"}));
  EXPECT_TRUE(r.exited && r.exit_code != 0) << "exit code " << r.exit_code << "\n" << shown(r.output);
  EXPECT_NE(r.output.find("data directory: "), std::string::npos) << shown(r.output);
  EXPECT_NE(r.output.find("\\\\" + server + "\\NOPE"), std::string::npos) << shown(r.output);
  EXPECT_EQ(r.output.find("at or above"), std::string::npos) << shown(r.output);

  DosBbs q = lay_out_bbs(at("MAIN2/RG"), at("MAIN2/RG/DATA"), "Q:\\RG\\DATA\\", 16);
  r = e2e::run_process(plain_run("torvane.exe", q.main, {"--check"}));
  EXPECT_TRUE(r.exited && r.exit_code == 0) << "exit code " << r.exit_code << "\n" << shown(r.output);
  EXPECT_NE(r.output.find("\r\nnote: drive Q: does not exist here; a run looks at or above the current directory "
                          "instead\r\n"),
            std::string::npos)
      << shown(r.output);
}

// The failure line in a console: the file, its Windows path, the code, --check.
TEST_F(Torvane, FailureLineNamesTheFileInWindowsWords) {
  DosBbs b = rg_bbs(17);
  std::remove((b.data + "/HISTORY.DAT").c_str());
  auto r = run_console(console_run("torvane.exe", b.main, {keys_at("Do you wish to logon localy?", "y")}));
  expect_exit(*r, 2);
  std::string expected = "torvane: history.dat (no history.dat (any case) in " + windows_path(b.data) +
                         "): code 2 (DOS ERROR, File not found); try torvane --check";
  int row = e2e::row_of(*r, "torvane: history.dat");
  ASSERT_NE(row, 0) << e2e::screen_dump(*r);
  EXPECT_EQ(e2e::failure_line_at(*r, row, "torvane"), expected) << e2e::screen_dump(*r);
  EXPECT_EQ(e2e::row_of(*r, "File not found"), 11) << e2e::screen_dump(*r);
}

TEST_F(Kelpward, OwnsTheScrolledWindowOfATallBuffer) {
  // What a console window holds on Windows: a buffer of 100 rows full of earlier text, its
  // window scrolled to rows 40-74. The run blanks that window, wherever it lies, draws at its top
  // left, leaves every other row as it was and the cursor on the row after its last. The probe
  // reads the buffer back; the terminal wine paints it on shows only buffer rows 1-35.
  std::string here = at("DATA");
  put_file(here + "/LASTON.DAT", std::string(laston_size * 3, 'x'));
  std::string verdict = at("verdict.txt");
  e2e::RunPlan plan = console_run("window_probe.exe", here, {},
                                  {windows_path(verdict), "TORVANE (v0.05", "6", windows_path(wine.build + "/kelpward.exe")});
  plan.rows = 35;
  plan.columns = 120;
  auto r = run_console(plan);
  expect_exit(*r, 0);
  EXPECT_EQ(read_file(verdict), "ok");
  EXPECT_EQ(read_file(here + "/LASTON.DAT").size(), laston_size) << "Kelpward did not run";
}

// A refused argument under Windows: exit code 87, one line on standard error (CR LF, as a
// text-mode stream ends it) that names the argument, and nothing read or written.
TEST_F(WineRun, RefusedArgumentsEndWith87AndTouchNothing) {
  DosBbs b = rg_bbs(4);
  struct Case {
    const char* exe;
    const char* arg;
    const char* line;
  } cases[] = {
      {"kelpward.exe", "/check",
       "kelpward: unknown option '/check'; nothing was read or changed; did you mean 'kelpward --check'?\r\n"},
      {"kelpward.exe", "DATA", "kelpward: unknown argument 'DATA'; nothing was read or changed. Try 'kelpward --help'.\r\n"},
      {"torvane.exe", "/C", "torvane: unknown option '/C'; nothing was read or changed; did you mean 'torvane --check'?\r\n"},
      {"torvane.exe", "--chek",
       "torvane: unknown option '--chek'; nothing was read or changed; did you mean 'torvane --check'?\r\n"},
      {"torvane.exe", "--node=1", "torvane: unknown option '--node=1'; nothing was read or changed. Try 'torvane --help'.\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.exe) + " " + c.arg);
    e2e::Tree before = e2e::tree_of(scratch_.path);
    e2e::ProcessResult r = e2e::run_process(plain_run(c.exe, std::string(c.exe) == "torvane.exe" ? b.main : b.data, {c.arg}));
    EXPECT_EQ(r.failure, "");
    EXPECT_TRUE(r.exited && r.exit_code == 87) << "exit code " << r.exit_code;
    EXPECT_EQ(r.output, c.line) << shown(r.output);
    EXPECT_EQ(e2e::tree_difference(before, e2e::tree_of(scratch_.path)), "");
  }
}

// --help shows the usage and touches nothing, whichever program.
class Help : public WineRun, public ::testing::WithParamInterface<const char*> {};

TEST_P(Help, ShowsTheUsageAndTouchesNothing) {
  std::string program = GetParam();
  DosBbs b = rg_bbs(5);
  e2e::Tree before = e2e::tree_of(scratch_.path);
  e2e::RunPlan plan = console_run(program + ".exe", b.main, {}, {"--help"});
  auto r = run_console(plan);
  expect_exit(*r, 0);
  // In an 80 x 25 console the whole usage stays on the screen, the "Usage:" line on top, with
  // room for the prompt, and no line wraps: at most 23 rows of at most 79 columns.
  ASSERT_EQ(r->rows, 25);
  ASSERT_EQ(r->columns, 80);
  EXPECT_EQ(e2e::row_of(*r, "Usage: " + program), 1) << "no usage on top\n" << e2e::screen_dump(*r);
  int last = 0;
  for (int row = 1; row <= r->rows; ++row) {
    if (e2e::row_text(*r, row).empty()) continue;
    last = row;
    EXPECT_LE(e2e::row_text(*r, row).size(), 79u) << "row " << row << "\n" << e2e::screen_dump(*r);
  }
  EXPECT_LE(last, 23) << e2e::screen_dump(*r);
  // The Windows usage: the manual is the zip's README.txt, not a man page the system lacks.
  EXPECT_NE(e2e::row_of(*r, "README.txt, beside " + program + ".exe"), 0) << e2e::screen_dump(*r);
  EXPECT_EQ(e2e::row_of(*r, "man " + program), 0) << e2e::screen_dump(*r);
  EXPECT_NE(e2e::row_of(*r, "refused with exit code 87"), 0) << e2e::screen_dump(*r);
  if (program == "torvane") {
    EXPECT_NE(e2e::row_of(*r, "C:\\RG\\DATA\\ is that very directory"), 0) << e2e::screen_dump(*r);
    EXPECT_NE(e2e::row_of(*r, "\\\\server\\share\\RG\\DATA\\ is that share's"), 0) << e2e::screen_dump(*r);
  }
  EXPECT_EQ(e2e::tree_difference(before, e2e::tree_of(scratch_.path)), "");
}

INSTANTIATE_TEST_SUITE_P(Programs, Help, ::testing::Values("torvane", "kelpward"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// Each .exe carries its version resource and its manifest, made by windres from the project's
// version: read back out of the built file (wrestool, no wine needed).
class Resources : public ::testing::TestWithParam<const char*> {};

std::string resource_of(const std::string& exe, const char* type, std::string* failure) {
  e2e::ProcessPlan p;
  p.program = "/usr/bin/wrestool";
  p.args = {"-x", "--raw", std::string("--type=") + type, exe};
  p.directory = wine.build;
  p.input_file = "/dev/null";
  e2e::ProcessResult r = e2e::run_process(p);
  if (!r.failure.empty() || !r.exited || r.exit_code != 0)
    *failure = "wrestool " + std::string(type) + " " + exe + ": " + r.failure + " " + r.output;
  return r.output;
}

TEST_P(Resources, VersionAndManifestFromTheOneVersion) {
  if (wine.build.empty()) FAIL() << missing_setup();
  std::string program = GetParam();
  std::string exe = wine.build + "/" + program + ".exe";
  std::string failure;
  std::string version = resource_of(exe, "16", &failure);
  ASSERT_EQ(failure, "");
  VersionResource v;
  ASSERT_EQ(read_version_resource(version, v), "");
  // RG_PACKAGE_VERSION is CMake's project version, as --version prints it: "MAJOR.MINOR".
  const std::string package = RG_PACKAGE_VERSION;
  unsigned major = 0, minor = 0;
  ASSERT_EQ(std::sscanf(package.c_str(), "%u.%u", &major, &minor), 2) << package;
  EXPECT_EQ(v.file_version_ms, major << 16 | minor);
  EXPECT_EQ(v.product_version_ms, major << 16 | minor);
  EXPECT_EQ(v.file_type, 1u) << "not an application";
  EXPECT_EQ(v.strings["FileVersion"], package);
  EXPECT_EQ(v.strings["ProductVersion"], package);
  EXPECT_EQ(v.strings["ProductName"], "renegade-tools");
  EXPECT_EQ(v.strings["OriginalFilename"], program + ".exe");
  std::string named = program;
  named[0] = static_cast<char>(named[0] - 'a' + 'A');
  EXPECT_EQ(v.strings["FileDescription"].rfind(named + ": ", 0), 0u) << v.strings["FileDescription"];
  EXPECT_NE(v.strings["LegalCopyright"].find("Copyright (c) 2026 The Torvane and Kelpward authors"), std::string::npos)
      << v.strings["LegalCopyright"] << ": not the licence's";

  std::string manifest = resource_of(exe, "24", &failure);
  ASSERT_EQ(failure, "");
  EXPECT_EQ(manifest.rfind("<?xml", 0), 0u) << manifest;
  EXPECT_NE(manifest.find("<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>"), std::string::npos)
      << manifest;
  for (const char* os : {"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}", "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",
                         "{1f676c76-80e1-4239-95bb-83d0f6d0da78}", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"})
    EXPECT_NE(manifest.find(std::string("<supportedOS Id=\"") + os + "\"/>"), std::string::npos)
        << "Windows 7, 8, 8.1, 10/11: " << os << " missing";
  EXPECT_NE(manifest.find("version=\"" + std::to_string(major) + "." + std::to_string(minor) + ".0.0\""),
            std::string::npos) << manifest;
}

INSTANTIATE_TEST_SUITE_P(Programs, Resources, ::testing::Values("torvane", "kelpward"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  for (int i = 1; i < argc; i += 2) {
    std::string flag = argv[i];
    std::string* value = flag == "--build" ? &wine.build : flag == "--prefix" ? &wine.prefix
                       : flag == "--wine-run" ? &wine.run : nullptr;
    if (value == nullptr || i + 1 == argc) {
      std::fprintf(stderr, "usage: %s [GTEST-FLAGS] --build DIR --prefix WINEPREFIX --wine-run PATH\n", argv[0]);
      return 2;
    }
    *value = argv[i + 1];
  }
  int status = RUN_ALL_TESTS();
  // A filter that matches nothing runs nothing and passes: the Windows tree's list is stale.
  if (status == 0 && !GTEST_FLAG_GET(list_tests) && ::testing::UnitTest::GetInstance()->test_to_run_count() == 0) {
    std::fprintf(stderr, "no test matches the filter: configure the Windows tree again\n");
    return 1;
  }
  return status;
}

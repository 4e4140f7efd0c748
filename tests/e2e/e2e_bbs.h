// A BBS directory as DOS left it, for the end-to-end runs, and the checks every run shares.
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/e2e/pty_harness.h"
#include "tests/support/temp_dir.h"

namespace e2e {

// Sunday 20 December 2026 at 00:07, and Saturday 26 December 2026 at 12:30 (UTC).
constexpr const char* sunday_0007 = "@2026-12-20 00:07:00";
constexpr const char* saturday_1230 = "@2026-12-26 12:30:00";

// <temp>/RG holds RENEGADE.DAT and TORVANE.CFG; <temp>/RG/DATA holds HISTORY.DAT and
// LASTON.DAT; the system record's data path is C:\RG\DATA\.
struct Bbs {
  TempDir temp;
  std::string main;  // <temp>/RG
  std::string data;  // <temp>/RG/DATA
  std::string renegade, history, laston, setup;  // the files' first contents
};

constexpr const char* data_path = "C:\\RG\\DATA\\";
constexpr uint32_t fixture_system_counter = 7;
constexpr int fixture_days = 4;
constexpr uint16_t fixture_day_counter = 41;
constexpr int fixture_callers = 3;
constexpr const char* fixture_sysop = "Sysop Sam";
constexpr const char* fixture_location = "Harbour Node";

void make_bbs(Bbs& b);
void remove_bbs(Bbs& b);

// A fixture with a fresh sample BBS for each test; a missing terminal library fails it at once.
template <class Base = ::testing::Test>
class BbsTest : public Base {
 protected:
  void SetUp() override {
    std::string missing = missing_dependency();
    if (!missing.empty()) FAIL() << missing;
    make_bbs(bbs);
  }
  void TearDown() override { remove_bbs(bbs); }

  Bbs bbs;
};

// A 92-byte last-caller record built field by field: number 0, second number 1, "LoCaL".
std::string caller_record(const std::string& name, const std::string& location, const std::string& time,
                          int day_of_week, int flag);
// Kelpward's record for that time and day.
std::string kelpward_record(const std::string& time, int day_of_week);

// The lines of a program's output, without their line ends; a last line without one counts too.
std::vector<std::string> lines_of(const std::string& output);

// The names in a directory, sorted.
std::vector<std::string> names_in(const std::string& dir);
// Every entry under dir by its relative path: kind, mode, size, modification time and bytes (a
// link: its target; a FIFO or socket: its kind only), for checks that nothing changed.
using Tree = std::map<std::string, std::string>;
Tree tree_of(const std::string& dir);
// The paths that are not the same in both trees, one a line; "" when there are none.
std::string tree_difference(const Tree& before, const Tree& after);
// The fixture's history.dat with the current day's counter raised by n.
std::string history_counted(const Bbs& b, int n);
// The record Torvane writes for this sysop at the fixture's time (Sunday 00:07).
std::string sunday_record(const std::string& sysop, const std::string& location = fixture_location);

// Reads ERROR.LOG as whole reports of Torvane, each for this exit code and error line (class
// label and description): the header lines, 48 dashes, exactly 23 dump lines of 80 bytes, 80
// dashes. Returns how many; *problem names the first thing that is not such a report.
int whole_reports(const std::string& log, int exit_code, const std::string& error_line, std::string* problem);

// True when the output holds the standard run-time error message for any code.
bool has_standard_message(const std::string& output);

// The failure line a failed run of tool leaves on the terminal, starting at column 1 of row and
// folded to the window's width: its text, "" when row does not start one ("tool: ... --check").
// *rows (when given) is set to the rows it takes.
std::string failure_line_at(const RunResult& r, int row, const std::string& tool, int* rows = nullptr);
// What a terminal was sent, with each fold of a line (a line end and the indentation of the row
// after it) made the space it stands for again.
constexpr int fold_indent = 2;
std::string unfolded(const std::string& output);
// Takes the failure line of tool off the screen, for comparing the screens of runs in different
// directories or windows: its cells blanked, and the cursor, when it stood right after the line,
// put back where the line began. Returns whether there was one.
bool remove_failure_line(RunResult& r, const std::string& tool);
// Each line of --check output fits 80 columns in its own words: what is left once the paths
// under tree, quoted names, code words, user and group names and numbers are taken out.
void expect_fixed_words_fit(const std::string& output, const std::string& tree);
// A run for program in dir at the faked time, with these key steps.
RunPlan plan_for(const char* program, const std::string& dir, const char* fake_time,
                 std::vector<KeyStep> steps = {});
// Makes b afresh, so that each run of a table of cases draws the same screen, and without
// HISTORY.DAT when history_gone (Torvane's error panel then); the plan of program's run in its
// directory (Torvane's main one, Kelpward's DATA) at Sunday 00:07, with these key steps.
RunPlan plan_on_fresh_bbs(Bbs& b, const char* program, bool history_gone, std::vector<KeyStep> steps);

// A window of that size full of a shell's earlier output, some of it on a coloured background,
// with the shell's prompt on its last row: what a busy terminal shows when a tool is started.
std::string busy_window(int rows, int columns);
// The checks of a run in a window larger than the screen that showed busy_window before (r)
// against the same run in an 80 x 25 terminal (plain): nothing outside the screen but blanks on
// black, the screen cell for cell as in plain, the cursor where plain left it, in column 1 right
// after a row the tool drew, with nothing on that row or below it.
void expect_window_owned(const RunResult& plain, const RunResult& r);

// The checks after every run: the harness got through, the terminal's settings are back,
// colours and scroll region reset, the normal screen kept.
void expect_terminal_restored(const RunResult& r);

}  // namespace e2e

/*
 * Builds a throwaway BBS directory with known record files, plans program runs on it, and judges
 * what a run leaves behind in files, logs and on the terminal screen. make_bbs keeps in Bbs the
 * same bytes it writes, and the record builders and history_counted derive the expected files from
 * those, so make_bbs has to come before them. The plan builders only describe a run; the screen
 * checks work on the RunResult it produced. Rows and columns are counted from 1 throughout, while
 * r.cells is indexed from 0.
 */
#include "tests/e2e/e2e_bbs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <regex>

#include "tests/support/bbs_fixture.h"

namespace e2e {

// The ASSERTs leave only this function when they fail, so a caller goes on with a half-made
// directory unless it checks for a fatal failure itself.
void make_bbs(Bbs& b) {
  make_temp_dir(b.temp);
  b.main = std::string(b.temp.path) + "/RG";
  b.data = b.main + "/DATA";
  ASSERT_EQ(mkdir(b.main.c_str(), 0755), 0);
  ASSERT_EQ(mkdir(b.data.c_str(), 0755), 0);
  b.renegade = testing_support::system_record(data_path, fixture_system_counter);
  b.history = testing_support::history_file(fixture_days, fixture_day_counter);
  b.laston = testing_support::laston_file(fixture_callers);
  b.setup = std::string(fixture_sysop) + "\r\n" + fixture_location + "\r\nthird line, never read\r\n";
  write_file(b.main + "/RENEGADE.DAT", b.renegade);
  write_file(b.main + "/TORVANE.CFG", b.setup);
  write_file(b.data + "/HISTORY.DAT", b.history);
  write_file(b.data + "/LASTON.DAT", b.laston);
}

void remove_bbs(Bbs& b) { remove_temp_dir(b.temp); }

// Writes a length byte at offset and the text right after it, cut to capacity. Bytes behind a
// shorter text keep their old value, and rec must already reach past the field, since nothing here
// is meant to lengthen it.
static void put_string(std::string& rec, size_t offset, size_t capacity, const std::string& text) {
  std::string t = text.substr(0, capacity);
  rec[offset] = static_cast<char>(t.size());
  rec.replace(offset + 1, t.size(), t);
}

// Each text field takes one length byte plus its capacity: the name has its length at 4 and text
// in 5 to 40, which puts the next byte at 41. A time of "12:07a" sets byte 80 to 6 and fills 81 to
// 86, with 87 and 88 left zero.
std::string caller_record(const std::string& name, const std::string& location, const std::string& time,
                          int day_of_week, int flag) {
  std::string rec(92, '\0');
  put_string(rec, 4, 36, name);
  rec[41] = 1;
  put_string(rec, 43, 30, location);
  put_string(rec, 74, 5, "LoCaL");
  put_string(rec, 80, 8, time);
  rec[89] = static_cast<char>(day_of_week);
  rec[91] = static_cast<char>(flag);
  return rec;
}

std::string kelpward_record(const std::string& time, int day_of_week) {
  // The hex escape ends only because a bar follows it; a hex digit in that place would be read as
  // part of the escape.
  return caller_record("|01(|09Renegade BBS|01)", "|01(|09Kelpward v0.05\xE1|01)", time, day_of_week, 1);
}

// Splits at the line feed alone, so a carriage return stays at the end of its line. A final line
// feed adds no empty line: "a\r\nb\n" gives "a\r" and "b".
std::vector<std::string> lines_of(const std::string& output) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < output.size()) {
    size_t end = output.find('\n', at);
    if (end == std::string::npos) end = output.size();
    lines.push_back(output.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) names.push_back(e.path().filename().string());
  // Directory iteration has no fixed order, so sorting is what lets the result be compared with a
  // list.
  std::sort(names.begin(), names.end());
  return names;
}

// Maps each path below dir to a text holding its mode and, for anything but a directory, size,
// modification time and contents or link target. An error ends the walk and returns what was
// gathered until then.
Tree tree_of(const std::string& dir) {
  namespace fs = std::filesystem;
  Tree tree;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    std::string path = it->path().string();
    struct stat st {};
    // lstat describes a link itself and not its target. An entry that can't be examined is left
    // out of the tree.
    if (lstat(path.c_str(), &st) != 0) continue;
    // The key is the path with dir cut off, so trees of two different directories can be compared:
    // with dir "/t/x", "/t/x/DATA" becomes "/DATA".
    std::string& e = tree[path.substr(dir.size())];
    e = std::to_string(st.st_mode);
    // A directory changes its time and size with its entries, which the tree lists by themselves.
    if (!S_ISDIR(st.st_mode))
      e += " " + std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
           std::to_string(st.st_mtim.tv_nsec) + "\n";
    // With the contents in the entry, a rewrite that keeps size and time still counts as a change.
    if (S_ISREG(st.st_mode)) e += read_file(path);
    if (S_ISLNK(st.st_mode)) e += fs::read_symlink(it->path(), ec).string();
  }
  return tree;
}

// The first pass finds entries gone or changed, the second those only in after. An empty result
// means the trees are equal.
std::string tree_difference(const Tree& before, const Tree& after) {
  std::string d;
  for (const auto& [path, entry] : before) {
    auto it = after.find(path);
    if (it == after.end()) d += "gone: " + path + "\n";
    else if (it->second != entry) d += "changed: " + path + "\n";
  }
  for (const auto& [path, entry] : after)
    if (before.count(path) == 0) d += "new: " + path + "\n";
  return d;
}

std::string history_counted(const Bbs& b, int n) {
  std::string h = b.history;
  // The counter sits at byte 21 of the last 45-byte record. It is stored low byte first and wraps
  // at 65536: a count of 256 is written as 0, then 1.
  size_t at = (fixture_days - 1) * 45 + 21;
  uint16_t counter = static_cast<uint16_t>(fixture_day_counter + n);
  h[at] = static_cast<char>(counter & 0xFF);
  h[at + 1] = static_cast<char>(counter >> 8);
  return h;
}

std::string sunday_record(const std::string& sysop, const std::string& location) {
  return caller_record(sysop, location, "12:07a", 0, 0);
}

// Checks the log as a run of 34-line reports and stops at the first mismatch, which it describes
// in problem. An empty log gives 0 and no problem.
int whole_reports(const std::string& log, int exit_code, const std::string& error_line, std::string* problem) {
  static const std::regex date("Date : [0-9]{1,2}/[0-9]{1,2}/[0-9]{4}");
  static const std::regex word("  (Segment: |Offset:  )[0-9A-F]{4}");
  constexpr size_t report_lines = 34;
  problem->clear();
  if (!log.empty() && log.substr(log.size() - 2) != "\r\n") *problem = "the log does not end with a line end";
  std::vector<std::string> lines = crlf_lines(log);
  int reports = 0;
  for (size_t at = 0; problem->empty() && at < lines.size(); at += report_lines, ++reports) {
    // A report cut short yields "(missing)" for its absent lines, which fails the checks below
    // instead of reading past the end.
    auto line = [&](size_t k) { return at + k < lines.size() ? lines[at + k] : std::string("(missing)"); };
    std::string where = "report " + std::to_string(reports + 1) + ", line ";
    const std::string fixed[][2] = {
        {"0", "Error Log Generated by Torvane"}, {"2", "Run-time error occurred"},
        {"3", "Exitcode = " + std::to_string(exit_code)}, {"4", error_line}, {"5", "Address of error:"},
        {"8", "   Contents of Screen at runtime error : "}, {"9", std::string(48, '-')},
        {"33", std::string(80, '-')}};
    for (const auto& f : fixed)
      if (problem->empty() && line(std::stoul(f[0])) != f[1]) *problem = where + f[0] + ": " + line(std::stoul(f[0]));
    if (problem->empty() && !std::regex_match(line(1), date)) *problem = where + "1: " + line(1);
    for (size_t k : {6, 7})
      if (problem->empty() && !std::regex_match(line(k), word)) *problem = where + std::to_string(k) + ": " + line(k);
    for (size_t k = 10; k < 33; ++k)
      if (problem->empty() && line(k).size() != 80) *problem = where + std::to_string(k) + " is no dump row: " + line(k);
  }
  // The loop still counts the report that failed, so one is taken off: a fault in the second
  // report returns 1. A bad log ending stops the loop from starting and returns -1.
  return problem->empty() ? reports : reports - 1;
}

bool has_standard_message(const std::string& output) {
  static const std::regex message("Runtime error [0-9]{3} at [0-9A-F]{4}:[0-9A-F]{4}\\.");
  return std::regex_search(output, message);
}

RunPlan plan_for(const char* program, const std::string& dir, const char* fake_time, std::vector<KeyStep> steps) {
  RunPlan p;
  p.program = program_path(program);
  p.directory = dir;
  p.fake_time = fake_time;
  p.steps = std::move(steps);
  return p;
}

// b must already hold a directory from make_bbs, as the old one is removed first. Torvane runs in
// the main directory, any other program in DATA.
RunPlan plan_on_fresh_bbs(Bbs& b, const char* program, bool history_gone, std::vector<KeyStep> steps) {
  remove_bbs(b);
  make_bbs(b);
  if (history_gone) std::remove((b.data + "/HISTORY.DAT").c_str());
  bool torvane = std::string(program) == "torvane";
  return plan_for(program, torvane ? b.main : b.data, sunday_0007, std::move(steps));
}

// Each row is reached by a cursor move and not by a line feed, so filling the last column scrolls
// nothing. The letters shift by one per row (with the same prefix length, row 1 goes on with "l",
// row 2 with "m"), so a row that moved shows up.
std::string busy_window(int rows, int columns) {
  std::string s;
  for (int row = 1; row <= rows; ++row) {
    s += "\x1b[" + std::to_string(row) + "H";
    if (row % 4 == 0) s += "\x1b[44;33m";
    std::string line = "earlier " + std::to_string(row) + " ";
    while (static_cast<int>(line.size()) < columns) line += static_cast<char>('a' + (line.size() + row) % 26);
    s += line.substr(0, static_cast<size_t>(columns)) + "\x1b[0m";
  }
  return s + "\x1b[" + std::to_string(rows) + "H\x1b[2K$ ";
}

static std::string cell_place(int column, int row) {
  return "at column " + std::to_string(column) + ", row " + std::to_string(row) + ": ";
}

// Compares a run in another window size with plain, the 80 x 25 run. The window must hold at least
// those cells, since the second loop reads all of them from r.
void expect_window_owned(const RunResult& plain, const RunResult& r) {
  std::string dump = screen_dump(r);
  int stale = 0;
  std::string first;
  for (int row = 1; row <= r.rows; ++row) {
    for (int column = 1; column <= r.columns; ++column) {
      const Cell& c = cell_at(r, column, row);
      // Outside the screen a cell passes if it is an unblinking space on background 0; its
      // foreground can't be seen and is ignored.
      if ((row <= screen_rows && column <= screen_columns) || (c.glyph == " " && c.bg == 0 && !c.blink)) continue;
      if (stale++ == 0) first = cell_place(column, row) + "\"" + c.glyph + "\" on " + std::to_string(c.bg);
    }
  }
  EXPECT_EQ(stale, 0) << "cells outside the screen not blank, the first " << first << "\n" << dump;
  int differing = 0;
  for (int row = 1; row <= screen_rows; ++row) {
    for (int column = 1; column <= screen_columns; ++column) {
      const Cell& want = cell_at(plain, column, row);
      const Cell& got = cell_at(r, column, row);
      if (got.glyph == want.glyph && got.fg == want.fg && got.bg == want.bg && got.blink == want.blink) continue;
      if (differing++ == 0)
        first = cell_place(column, row) + "\"" + got.glyph + "\" " + std::to_string(got.fg) + " on " +
                std::to_string(got.bg) + ", not \"" + want.glyph + "\" " + std::to_string(want.fg) + " on " +
                std::to_string(want.bg);
    }
  }
  EXPECT_EQ(differing, 0) << "cells of the screen unlike an 80 x 25 terminal's, the first " << first << "\n"
                          << dump << "80 x 25:\n" << screen_dump(plain);
  EXPECT_EQ(r.cursor_row, plain.cursor_row) << "the prompt's row\n" << dump;
  EXPECT_EQ(r.cursor_column, 1) << "the prompt's column\n" << dump;
  // Keeps the row reads below inside the window, as the row above the prompt is read next.
  if (r.cursor_row < 2 || r.cursor_row > r.rows) return;
  EXPECT_NE(row_text(r, r.cursor_row - 1), "") << "the row above the prompt is empty\n" << dump;
  for (int row = r.cursor_row; row <= r.rows; ++row) {
    if (row_text(r, row).empty()) continue;
    ADD_FAILURE() << "row " << row << " at or below the prompt is not empty\n" << dump;
    break;
  }
}

void expect_terminal_restored(const RunResult& r) {
  EXPECT_TRUE(same_settings(r.before, r.after))
      << "before: " << describe_settings(r.before) << "\nafter:  " << describe_settings(r.after);
  EXPECT_TRUE(r.pen_reset) << "colours or blink left set on the terminal";
  EXPECT_TRUE(r.scroll_region_reset) << "scroll region left set";
  // The whole output is searched because a switch to the alternate screen and back would leave no
  // trace in the final cells.
  for (const char* alt : {"\x1b[?1049h", "\x1b[?1047h", "\x1b[?47h"})
    EXPECT_EQ(r.output.find(alt), std::string::npos) << "switched to the alternate screen";
}

// Returns the message starting at row as one line, or "" when none starts there or its ending is
// never reached. rows, if given, receives how many rows it covers and is 0 on failure.
std::string failure_line_at(const RunResult& r, int row, const std::string& tool, int* rows) {
  if (rows != nullptr) *rows = 0;
  const std::string start = tool + ": ";
  const std::string end = "; try " + tool + " --check";
  if (row < 1 || row > r.rows || row_text(r, row).rfind(start, 0) != 0) return "";
  auto ends_line = [&](const std::string& line) {
    return line.size() >= end.size() && line.compare(line.size() - end.size(), end.size(), end) == 0;
  };
  // Rows joined until the text so far ends the line: a row the line filled to its last column
  // (a word too long for a row, which the terminal wraps) goes on in column 1 of the next; a
  // row the line was folded after, at a space, goes on after the indentation.
  std::string text = row_text(r, row);
  for (int at = row; at <= r.rows; ++at) {
    if (ends_line(text)) {
      if (rows != nullptr) *rows = at - row + 1;
      return text;
    }
    if (at == r.rows) break;
    // A full row is joined to the next with nothing between, since the wrap may have split a word;
    // a folded row gets back the single space the fold replaced.
    bool filled = r.cells[at - 1][r.columns - 1].glyph != " ";
    std::string next = row_text(r, at + 1);
    if (next.empty()) return "";
    if (filled) {
      text += next;
    } else if (next.rfind(std::string(fold_indent, ' '), 0) == 0 && next[fold_indent] != ' ') {
      text += " " + next.substr(fold_indent);
    } else {
      return "";
    }
  }
  return "";
}

std::string unfolded(const std::string& output) {
  std::string folded_at = "\r\n" + std::string(fold_indent, ' ');
  std::string text = output;
  for (size_t at; (at = text.find(folded_at)) != std::string::npos;) text.replace(at, folded_at.size(), " ");
  return text;
}

// Blanks the first message found, so the screen can be compared with one from a run that printed
// none. Rows below are not moved up.
bool remove_failure_line(RunResult& r, const std::string& tool) {
  for (int row = 1; row <= r.rows; ++row) {
    int rows = 0;
    if (failure_line_at(r, row, tool, &rows).empty()) continue;
    // Blank as the cells below it are, which nothing wrote.
    for (int at = row; at < row + rows; ++at)
      for (int c = 0; c < r.columns; ++c)
        r.cells[at - 1][c] = row + rows <= r.rows ? r.cells[row + rows - 1][c] : Cell{" ", 7, 0, false, false};
    // A cursor right below the message goes back to where it would stand had the message not been
    // printed.
    if (r.cursor_row == row + rows && r.cursor_column == 1) r.cursor_row = row;
    return true;
  }
  return false;
}

// Removes paths under tree, quoted texts, codes with their explanation and numbers before
// measuring, so only the fixed wording counts towards the 80 columns. tree goes into the pattern
// as regular expression text. "code 2 (No such file)" disappears whole, because the match begins
// at "code" before the bare number is tried.
void expect_fixed_words_fit(const std::string& output, const std::string& tree) {
  const std::regex variable(tree + "[^ ),;]*|\"[^\"]*\"|`[^`]*`|code [0-9]+ \\([^)]*\\)|[ug]id [0-9]+ \\([^)]*\\)|[0-9]+");
  size_t from = 0;
  while (from < output.size()) {
    size_t end = output.find('\n', from);
    if (end == std::string::npos) end = output.size();
    std::string line = output.substr(from, end - from);
    EXPECT_LE(std::regex_replace(line, variable, "").size(), 80u) << "its own words pass 80 columns: " << line;
    from = end + 1;
  }
}

}  // namespace e2e

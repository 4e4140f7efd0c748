// A PC-ANSI terminal (TERM=ansi, or a locale whose character set is IBM437) gets the screen as
// code page 437 bytes: read as CP437 it is cell for cell the screen a UTF-8 terminal gets, no glyph
// goes out in UTF-8, and the keys answer as before. Where TERM names one, the colours come in the
// MS-DOS driver's SGR parameters alone, read here by a terminal that knows no others. --check's
// lines and the refusal of an argument follow the same choice.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "tests/e2e/e2e_bbs.h"
#include "tests/support/sgr.h"
#include "tests/support/temp_dir.h"

namespace {

const char* const question_1 = "logon localy? (y/n) :";
const char* const question_2 = "update files? (y/n) :";

// The terminal the runs meet: what TERM and the locale say, and how it reads bytes.
struct Terminal {
  const char* name;
  std::vector<std::string> env;
  bool cp437;
  bool ansi_sys;  // SGR as the MS-DOS driver takes it, and no other parameter
};

const Terminal utf8_xterm = {"TERM=xterm", {"TERM=xterm"}, false, false};
const Terminal pc_ansi = {"TERM=ansi", {"TERM=ansi"}, true, true};
const Terminal pc_ansi_no_colour = {"TERM=ansi NO_COLOR=1", {"TERM=ansi", "NO_COLOR=1"}, true, true};

// The UTF-8 forms of the glyphs outside ASCII that the screen shows.
std::set<std::string> utf8_glyphs(const e2e::RunResult& r) {
  std::set<std::string> found;
  for (int row = 1; row <= r.rows; ++row)
    for (int column = 1; column <= r.columns; ++column) {
      const std::string& g = e2e::cell_at(r, column, row).glyph;
      if (static_cast<unsigned char>(g[0]) >= 0x80) found.insert(g);
    }
  return found;
}

bool holds_high_bytes(const std::string& out) {
  for (char c : out)
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  return false;
}

// The same screen, cell for cell, and the cursor where the other left it. On a terminal with the
// driver's colours a bright foreground is drawn bold, as the driver's 1 is both.
void expect_same_screen(const e2e::RunResult& want, const e2e::RunResult& got, const char* what,
                        bool ansi_sys = false) {
  for (int row = 1; row <= e2e::screen_rows; ++row) {
    EXPECT_EQ(e2e::row_text(got, row, false), e2e::row_text(want, row, false)) << what << ", row " << row;
    for (int column = 1; column <= e2e::screen_columns; ++column) {
      const e2e::Cell& w = e2e::cell_at(want, column, row);
      const e2e::Cell& g = e2e::cell_at(got, column, row);
      bool bold = ansi_sys ? w.fg >= 8 : w.bold;
      // A blank shows no weight, and libvterm keeps the pen's bold on an erased cell in some
      // versions (0.3.1) and not in others (0.3.3): the colours say it all there.
      bool blank = g.glyph.empty() || g.glyph == " ";
      EXPECT_TRUE(g.glyph == w.glyph && g.fg == w.fg && g.bg == w.bg && g.blink == w.blink &&
                  (blank || g.bold == bold))
          << what << ": column " << column << ", row " << row << ": " << g.glyph << " " << g.fg << " on " << g.bg
          << (g.blink ? " blinking" : "") << " for " << w.glyph << " " << w.fg << " on " << w.bg
          << (w.blink ? " blinking" : "");
    }
  }
  EXPECT_EQ(got.cursor_row, want.cursor_row) << what;
  EXPECT_EQ(got.cursor_column, want.cursor_column) << what;
}

// No glyph of the screen went out in its UTF-8 form, and the stream did carry glyphs above 0x7F.
void expect_no_utf8(const e2e::RunResult& utf8_run, const e2e::RunResult& cp437_run, const char* what) {
  std::set<std::string> glyphs = utf8_glyphs(utf8_run);
  EXPECT_FALSE(glyphs.empty()) << what << ": the screen shows no glyph outside ASCII";
  for (const std::string& g : glyphs)
    EXPECT_EQ(cp437_run.output.find(g), std::string::npos) << what << ": " << g << " went out as UTF-8";
  EXPECT_TRUE(holds_high_bytes(cp437_run.output)) << what << ": no CP437 glyph above 0x7F went out";
}

// Whether any cell of the screen is in a bright foreground, or blinks.
bool shows_bright(const e2e::RunResult& r) {
  for (int row = 1; row <= r.rows; ++row)
    for (int column = 1; column <= r.columns; ++column)
      if (e2e::cell_at(r, column, row).fg >= 8) return true;
  return false;
}

bool shows_blink(const e2e::RunResult& r) {
  for (int row = 1; row <= r.rows; ++row)
    for (int column = 1; column <= r.columns; ++column)
      if (e2e::cell_at(r, column, row).blink) return true;
  return false;
}

struct ScreenCase {
  const char* name;
  const char* program;
  bool history_gone;  // Torvane's error panel instead of its second question
  std::vector<e2e::KeyStep> steps;
  int exit_code;
  bool records_logon;  // the sysop's record goes to the top of laston.dat
  bool blinks;         // the screen shows a blinking cell at the end (Torvane's red "No Changes made.")
};

void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.name; }

const ScreenCase screen_cases[] = {
    {"TorvaneYesNo", "torvane", false, {{question_1, "Y"}, {question_2, "N"}}, 1, true, false},
    {"TorvaneNo", "torvane", false, {{question_1, "N"}}, 0, false, true},
    {"TorvaneErrorPanel", "torvane", true, {{question_1, "Y"}}, 2, false, false},
    {"Kelpward", "kelpward", false, {}, 0, false, false},
};

struct PcAnsiScreen : e2e::BbsTest<::testing::TestWithParam<ScreenCase>> {
  // A run on a fresh BBS, so each draws the same screen; laston.dat's bytes after it in *laston.
  std::unique_ptr<e2e::RunResult> run(const Terminal& t, std::string* laston) {
    const ScreenCase& c = GetParam();
    e2e::RunPlan plan = e2e::plan_on_fresh_bbs(bbs, c.program, c.history_gone, c.steps);
    plan.extra_env = t.env;
    plan.cp437_terminal = t.cp437;
    plan.ansi_sys_terminal = t.ansi_sys;
    auto r = std::make_unique<e2e::RunResult>();
    e2e::run_in_terminal(plan, *r);
    EXPECT_EQ(r->failure, "") << t.name << "\n" << e2e::screen_dump(*r);
    EXPECT_EQ(r->foreign_sgr, "") << t.name << ": SGR parameters the MS-DOS driver does not know";
    EXPECT_TRUE(r->exited && r->exit_code == c.exit_code) << t.name << ": exit code " << r->exit_code;
    e2e::expect_terminal_restored(*r);
    *laston = read_file(bbs.data + "/LASTON.DAT");
    // Each run has a directory of its own, which its failure line names.
    EXPECT_EQ(e2e::remove_failure_line(*r, c.program), c.exit_code >= 2) << e2e::screen_dump(*r);
    return r;
  }
};

TEST_P(PcAnsiScreen, SameScreenInCp437BytesAndTheKeysAnswerAsBefore) {
  std::string laston_utf8, laston_cp437;
  auto utf8 = run(utf8_xterm, &laston_utf8);
  auto cp437 = run(pc_ansi, &laston_cp437);
  ASSERT_FALSE(HasFatalFailure());
  expect_same_screen(*utf8, *cp437, "TERM=ansi read as CP437 and the MS-DOS driver's SGR", true);
  expect_no_utf8(*utf8, *cp437, "TERM=ansi");
  // What the comparison covers: bright colours everywhere, and the blinking N.
  EXPECT_TRUE(shows_bright(*utf8));
  EXPECT_EQ(shows_blink(*utf8), GetParam().blinks);
  // The answers did the same: the same record went to the top of laston.dat (or none at all).
  EXPECT_EQ(laston_cp437, laston_utf8);
  if (GetParam().records_logon) {
    EXPECT_EQ(laston_cp437, e2e::sunday_record(e2e::fixture_sysop) + bbs.laston);
  }
}

// NO_COLOR on a PC-ANSI terminal: not a colour, nor the driver's bright, yet the same glyphs and
// the same blinking cells.
TEST_P(PcAnsiScreen, NoColourSendsNoColourThere) {
  std::string laston_utf8, laston_plain;
  auto utf8 = run(utf8_xterm, &laston_utf8);
  auto plain = run(pc_ansi_no_colour, &laston_plain);
  ASSERT_FALSE(HasFatalFailure());
  for (int p : testing_support::sgr_parameters(plain->output))
    EXPECT_TRUE(p == 0 || p == 5) << "SGR parameter " << p;
  for (int row = 1; row <= e2e::screen_rows; ++row) {
    EXPECT_EQ(e2e::row_text(*plain, row, false), e2e::row_text(*utf8, row, false)) << "row " << row;
    for (int column = 1; column <= e2e::screen_columns; ++column) {
      const e2e::Cell& p = e2e::cell_at(*plain, column, row);
      EXPECT_TRUE(p.fg == 7 && p.bg == 0 && !p.bold && p.blink == e2e::cell_at(*utf8, column, row).blink)
          << "column " << column << ", row " << row << ": " << p.fg << " on " << p.bg;
    }
  }
  EXPECT_EQ(laston_plain, laston_utf8);
}

INSTANTIATE_TEST_SUITE_P(Screens, PcAnsiScreen, ::testing::ValuesIn(screen_cases),
                         [](const ::testing::TestParamInfo<ScreenCase>& i) { return std::string(i.param.name); });

// A locale of glibc's own IBM437 character set, made with localedef in a directory that LOCPATH
// names. Made once for the whole program.
struct Ibm437Locale {
  TempDir dir{};
  std::string failure;  // "" when the locale is there
  Ibm437Locale() {
    make_temp_dir(dir);
    pid_t pid = fork();
    if (pid == 0) {
      std::string out = std::string(dir.path) + "/en_US.IBM437";
      execl("/usr/bin/localedef", "localedef", "-i", "en_US", "-f", "IBM437", out.c_str(), nullptr);
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    struct stat st{};
    if (stat((std::string(dir.path) + "/en_US.IBM437/LC_CTYPE").c_str(), &st) != 0)
      failure = "localedef -i en_US -f IBM437 made no locale (exit status " + std::to_string(status) +
                "): install the Debian package locales (tools/ensure-deps.sh installs it)";
  }
  ~Ibm437Locale() { remove_temp_dir(dir); }
};

const Ibm437Locale& ibm437_locale() {
  static Ibm437Locale locale;
  return locale;
}

struct LocaleCase {
  const char* name;
  std::vector<std::string> env;  // beside LOCPATH; each replaces the harness's own (LC_ALL=C)
  bool cp437;
  bool ansi_sys = false;  // the MS-DOS driver's colours: TERM alone chooses them
};

void PrintTo(const LocaleCase& c, std::ostream* os) { *os << c.name; }

const LocaleCase locale_cases[] = {
    {"LcAllIbm437", {"TERM=xterm-256color", "LC_ALL=en_US.IBM437"}, true},
    {"LcCtypeIbm437", {"TERM=xterm-256color", "LC_ALL=", "LC_CTYPE=en_US.IBM437"}, true},
    {"LangIbm437", {"TERM=xterm-256color", "LC_ALL=", "LANG=en_US.IBM437"}, true},
    {"LcAllUtf8OverLangIbm437", {"TERM=xterm-256color", "LC_ALL=C.UTF-8", "LANG=en_US.IBM437"}, false},
    {"Utf8Locale", {"TERM=xterm-256color", "LC_ALL=C.UTF-8"}, false},
    {"CLocale", {"TERM=xterm-256color", "LC_ALL=C"}, false},
    {"NoLocaleAtAll", {"TERM=xterm-256color", "LC_ALL="}, false},
    {"AnsiInAUtf8Locale", {"TERM=ansi", "LC_ALL=C.UTF-8"}, true, true},
};

// The terminal's type or the locale's character set decides, for the whole screen: Kelpward's
// banner (its ß) and rule, against the same run on a UTF-8 xterm. The colours follow TERM alone:
// a CP437 locale on an xterm gets the xterm's SGR.
struct PcAnsiLocale : e2e::BbsTest<::testing::TestWithParam<LocaleCase>> {};

TEST_P(PcAnsiLocale, TheLocalesCharacterSetChoosesTheBytes) {
  const Ibm437Locale& locale = ibm437_locale();
  ASSERT_EQ(locale.failure, "");
  const LocaleCase& c = GetParam();
  auto run = [&](std::vector<std::string> env, bool cp437, bool ansi_sys) {
    e2e::remove_bbs(bbs);
    e2e::make_bbs(bbs);
    e2e::RunPlan plan = e2e::plan_for("kelpward", bbs.data, e2e::sunday_0007);
    plan.extra_env = std::move(env);
    plan.extra_env.push_back(std::string("LOCPATH=") + locale.dir.path);
    plan.cp437_terminal = cp437;
    plan.ansi_sys_terminal = ansi_sys;
    auto r = std::make_unique<e2e::RunResult>();
    e2e::run_in_terminal(plan, *r);
    EXPECT_EQ(r->failure, "") << e2e::screen_dump(*r);
    EXPECT_EQ(r->foreign_sgr, "");
    EXPECT_TRUE(r->exited && r->exit_code == 0) << "exit code " << r->exit_code;
    return r;
  };
  auto utf8 = run(utf8_xterm.env, false, false);
  auto got = run(c.env, c.cp437, c.ansi_sys);
  ASSERT_FALSE(HasFatalFailure());
  expect_same_screen(*utf8, *got, c.name, c.ansi_sys);
  if (c.cp437) {
    expect_no_utf8(*utf8, *got, c.name);
    if (!c.ansi_sys) {
      EXPECT_EQ(testing_support::sgr_parameters(got->output), testing_support::sgr_parameters(utf8->output))
          << "the xterm's colours";
    }
  } else {
    EXPECT_EQ(got->output, utf8->output) << "UTF-8, byte for byte as on the xterm";
  }
}

INSTANTIATE_TEST_SUITE_P(Locales, PcAnsiLocale, ::testing::ValuesIn(locale_cases),
                         [](const ::testing::TestParamInfo<LocaleCase>& i) { return std::string(i.param.name); });

// --check on the terminal: the sysop's name from torvane.cfg as CP437 bytes on a PC-ANSI terminal
// and as UTF-8 on any other, a host directory's bytes above 0x7F escaped on the former; into a
// pipe UTF-8 whatever TERM says.
class PcAnsiCheck : public e2e::BbsTest<> {
 protected:
  // The BBS moved into a directory whose name is UTF-8 ("bär"), with the sysop "Jürgen ß" (CP437).
  void SetUp() override {
    e2e::BbsTest<>::SetUp();
    if (HasFatalFailure()) return;
    std::string parent = std::string(bbs.temp.path) + "/b\xC3\xA4r";
    ASSERT_EQ(mkdir(parent.c_str(), 0755), 0);
    ASSERT_EQ(rename(bbs.main.c_str(), (parent + "/RG").c_str()), 0);
    bbs.main = parent + "/RG";
    bbs.data = bbs.main + "/DATA";
    write_file(bbs.main + "/TORVANE.CFG", "J\x81rgen \xE1\r\nHarbour Node\r\n");
  }

  std::string check_on(const Terminal& t) {
    e2e::RunPlan plan = e2e::plan_for("torvane", bbs.main, "");
    plan.args = {"--check"};
    plan.extra_env = t.env;
    plan.cp437_terminal = t.cp437;
    e2e::RunResult r;
    e2e::run_in_terminal(plan, r);
    EXPECT_EQ(r.failure, "") << t.name;
    EXPECT_TRUE(r.exited && r.exit_code == 0) << t.name << ": exit code " << r.exit_code << "\n" << r.output;
    return r.output;
  }
};

TEST_F(PcAnsiCheck, NamesInCp437AndHostBytesEscapedOnAPcAnsiTerminal) {
  std::string ansi = check_on(pc_ansi);
  std::string xterm = check_on(utf8_xterm);
  EXPECT_NE(ansi.find("sysop name: \"J\x81rgen \xE1\""), std::string::npos) << ansi;
  EXPECT_NE(ansi.find("/b\\303\\244r/RG"), std::string::npos) << ansi;
  EXPECT_EQ(ansi.find("b\xC3\xA4r"), std::string::npos) << "the directory's UTF-8 reached a CP437 terminal";
  EXPECT_NE(xterm.find("sysop name: \"J\xC3\xBCrgen \xC3\x9F\""), std::string::npos) << xterm;
  EXPECT_NE(xterm.find("/b\xC3\xA4r/RG"), std::string::npos) << xterm;
}

TEST_F(PcAnsiCheck, APipeGetsUtf8WhateverTermSays) {
  // The shell's own pipe: standard output is not the terminal, so the lines are UTF-8.
  e2e::RunPlan plan = e2e::plan_for("/bin/sh", bbs.main, "");
  plan.program = "/bin/sh";
  plan.args = {"-c", "'" + e2e::program_path("torvane") + "' --check | od -An -c -w100000 | tr -d ' \\n'"};
  plan.extra_env = pc_ansi.env;
  e2e::RunResult r;
  e2e::run_in_terminal(plan, r);
  ASSERT_EQ(r.failure, "");
  // od -c shows the bytes of "ü" (0xC3 0xBC) as 303274 and ß (0xC3 0x9F) as 303237.
  EXPECT_NE(r.output.find("J303274rgen303237"), std::string::npos) << r.output;
}

// The usage and the version are ASCII: the same bytes for every terminal.
TEST(PcAnsiText, HelpAndVersionAreAscii) {
  for (const char* program : {"torvane", "kelpward"}) {
    for (const char* option : {"--help", "--version"}) {
      e2e::RunPlan plan = e2e::plan_for(program, "/", "");
      plan.args = {option};
      plan.extra_env = pc_ansi.env;
      plan.cp437_terminal = true;
      e2e::RunResult r;
      e2e::run_in_terminal(plan, r);
      ASSERT_EQ(r.failure, "") << program << " " << option;
      EXPECT_TRUE(r.exited && r.exit_code == 0) << program << " " << option;
      EXPECT_FALSE(r.output.empty()) << program << " " << option;
      EXPECT_FALSE(holds_high_bytes(r.output)) << program << " " << option << ": " << r.output;
    }
  }
}

// The refusal of an argument names it as the failure line names a host path: on a PC-ANSI terminal
// its bytes above 0x7F as octal escapes, which a CP437 terminal cannot take for other glyphs; on
// any other terminal as UTF-8.
TEST(PcAnsiText, RefusalEscapesTheArgumentsUtf8) {
  const std::string typed = "--gr\xC3\xBC\xC3\x9F";  // "--grüß"
  struct Case {
    const Terminal* terminal;
    std::string shown;
  } cases[] = {{&pc_ansi, "--gr\\303\\274\\303\\237"}, {&utf8_xterm, typed}};
  for (const char* program : {"torvane", "kelpward"}) {
    for (const Case& c : cases) {
      e2e::RunPlan plan = e2e::plan_for(program, "/", "");
      plan.args = {typed};
      plan.extra_env = c.terminal->env;
      plan.cp437_terminal = c.terminal->cp437;
      e2e::RunResult r;
      e2e::run_in_terminal(plan, r);
      ASSERT_EQ(r.failure, "") << program << " " << c.terminal->name;
      EXPECT_TRUE(r.exited && r.exit_code == 87) << program << " " << c.terminal->name;
      EXPECT_EQ(r.output, std::string(program) + ": unknown option '" + c.shown +
                              "'; nothing was read or changed. Try '" + program + " --help'.\r\n")
          << c.terminal->name;
    }
  }
}

}  // namespace

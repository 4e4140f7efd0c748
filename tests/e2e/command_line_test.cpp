// The help and version options, answered before anything else: on a pipe and in a terminal,
// with no screen drawn and no file of the BBS opened, created or changed. Kelpward refuses every
// other argument, Torvane every "--" one and its options spelt otherwise, just as early, with exit
// code 87; Torvane still ignores the rest.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/e2e_bbs.h"
#include "tests/e2e/process_runs.h"
#include "tests/support/bbs_fixture.h"

namespace {

struct OptionCase {
  const char* name;
  const char* program;
  std::vector<std::string> args;
  bool help;  // else the version
};

void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.name; }

std::vector<OptionCase> option_cases() {
  const OptionCase options[] = {
      {"h", "", {"-h"}, true},
      {"help", "", {"--help"}, true},
      {"question", "", {"-?"}, true},
      {"slash", "", {"/?"}, true},
      {"V", "", {"-V"}, false},
      {"version", "", {"--version"}, false},
      // An option counts wherever it stands among ignored arguments.
      {"help_after_other", "", {"foo", "--help"}, true},
      {"version_among_others", "", {"NODE1", "-V", "extra"}, false},
      // Even before or after an argument that is refused.
      {"help_after_refused", "", {"/check", "--help"}, true},
      {"version_before_refused", "", {"-V", "--chek"}, false},
  };
  std::vector<OptionCase> cases;
  for (const char* program : {"torvane", "kelpward"})
    for (OptionCase o : options) {
      o.program = program;
      cases.push_back(o);
    }
  return cases;
}

std::string expected_version(const std::string& program) {
  return program + (program == "torvane" ? " 0.5" : " 0.05") + " (renegade-tools " RG_PACKAGE_VERSION ")\n";
}

// The events of inotify watches on the BBS's directories: any open, read, write or new entry.
class Watch {
 public:
  explicit Watch(const std::vector<std::string>& dirs) {
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    for (const auto& d : dirs) inotify_add_watch(fd_, d.c_str(), IN_ALL_EVENTS);
  }
  ~Watch() { close(fd_); }
  bool ok() const { return fd_ >= 0; }
  // The events since the start, one a line: mask and name.
  std::string events() {
    std::string s;
    alignas(inotify_event) char buf[4096];
    for (;;) {
      ssize_t n = read(fd_, buf, sizeof buf);
      if (n <= 0) return s;
      for (char* p = buf; p < buf + n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(p);
        char mask[16];
        std::snprintf(mask, sizeof mask, "%#x ", e->mask);
        s += mask + std::string(e->len > 0 ? e->name : "(the directory)") + "\n";
        p += sizeof(inotify_event) + e->len;
      }
    }
  }

 private:
  int fd_ = -1;
};

// A case's program started with its arguments, in its own directory: Kelpward where it would
// replace laston.dat, Torvane where its files are. The tree as it was, and a watch on the BBS's
// directories, are taken before.
template <class Case>
struct ArgumentsTest : e2e::BbsTest<::testing::TestWithParam<Case>> {
  void SetUp() override {
    e2e::BbsTest<::testing::TestWithParam<Case>>::SetUp();
    if (this->HasFatalFailure()) return;
    before = e2e::tree_of(this->bbs.temp.path);
    watch = std::make_unique<Watch>(std::vector<std::string>{this->bbs.main, this->bbs.data});
    ASSERT_TRUE(watch->ok());
  }
  std::string directory() const {
    return std::string(this->GetParam().program) == "kelpward" ? this->bbs.data : this->bbs.main;
  }
  // On a pipe, with these keys typed and the clock at that time.
  e2e::ProcessResult run_on_a_pipe(const std::string& input = "", const char* fake_time = "") const {
    e2e::ProcessPlan plan = e2e::process_plan(this->GetParam().program, directory(), input, fake_time);
    plan.args = this->GetParam().args;
    return e2e::run_process(plan);
  }
  // In a terminal, the clock at Sunday 00:07.
  std::unique_ptr<e2e::RunResult> run_in_a_terminal() const {
    e2e::RunPlan plan = e2e::plan_for(this->GetParam().program, directory(), e2e::sunday_0007);
    plan.args = this->GetParam().args;
    auto r = std::make_unique<e2e::RunResult>();
    e2e::run_in_terminal(plan, *r);
    return r;
  }
  // What changed in the tree since SetUp, one path a line: "" for nothing.
  std::string tree_changes() const { return e2e::tree_difference(before, e2e::tree_of(this->bbs.temp.path)); }

  e2e::Tree before;
  std::unique_ptr<Watch> watch;
};

struct CommandLine : ArgumentsTest<OptionCase> {};

TEST_P(CommandLine, AnswersOnAPipeAndTouchesNothing) {
  const OptionCase& c = GetParam();
  e2e::ProcessResult r = run_on_a_pipe();
  ASSERT_EQ(r.failure, "");
  ASSERT_TRUE(r.exited) << "signal " << r.signal;
  EXPECT_EQ(r.exit_code, 0);
  if (c.help) {
    EXPECT_EQ(r.output.rfind(std::string("Usage: ") + c.program, 0), 0u) << r.output;
    EXPECT_NE(r.output.find(std::string("man ") + c.program), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("laston.dat"), std::string::npos) << r.output;
    if (std::string(c.program) == "torvane") {
      for (const char* file : {"torvane.cfg", "renegade.dat", "history.dat", "ERROR.LOG"})
        EXPECT_NE(r.output.find(file), std::string::npos) << file << " not named:\n" << r.output;
    }
    EXPECT_EQ(r.output.back(), '\n');
    // On an 80 x 25 console the "Usage:" line stays on the screen, the prompt below the text.
    int lines = 0;
    for (size_t from = 0, end; (end = r.output.find('\n', from)) != std::string::npos; from = end + 1, ++lines)
      EXPECT_LE(end - from, 79u) << "line " << lines + 1 << ": " << r.output.substr(from, end - from);
    EXPECT_LE(lines, 23) << r.output;
    // Every help option says what -h says.
    if (c.args != std::vector<std::string>{"-h"}) {
      e2e::ProcessPlan reference = e2e::process_plan(c.program, directory());
      reference.args = {"-h"};
      EXPECT_EQ(r.output, e2e::run_process(reference).output);
    }
  } else {
    EXPECT_EQ(r.output, expected_version(c.program));
  }
  EXPECT_EQ(r.output.find('\x1b'), std::string::npos) << "escape sequences in the answer";
  EXPECT_EQ(watch->events(), "") << "the BBS's directories were touched";
  EXPECT_EQ(tree_changes(), "");
}

TEST_P(CommandLine, AnswersInATerminalWithoutDrawingTheScreen) {
  const OptionCase& c = GetParam();
  std::unique_ptr<e2e::RunResult> r = run_in_a_terminal();
  ASSERT_EQ(r->failure, "");
  ASSERT_TRUE(r->exited) << "signal " << r->signal;
  EXPECT_EQ(r->exit_code, 0);
  EXPECT_EQ(r->output.find('\x1b'), std::string::npos) << "an escape sequence was written: " << r->output;
  EXPECT_EQ(r->bells, 0);
  // The terminal's own line ends (output processing stays on: the settings were never touched).
  if (!c.help) {
    std::string version = expected_version(c.program);
    version.insert(version.size() - 1, "\r");
    EXPECT_EQ(r->output, version);
  } else {
    EXPECT_EQ(r->output.rfind(std::string("Usage: ") + c.program, 0), 0u) << r->output;
  }
  EXPECT_TRUE(e2e::same_settings(r->before, r->after))
      << "before: " << e2e::describe_settings(r->before) << "\nafter:  " << e2e::describe_settings(r->after);
  EXPECT_EQ(watch->events(), "") << "the BBS's directories were touched";
  EXPECT_EQ(tree_changes(), "");
}

INSTANTIATE_TEST_SUITE_P(Options, CommandLine, ::testing::ValuesIn(option_cases()),
                         [](const ::testing::TestParamInfo<OptionCase>& i) {
                           return std::string(i.param.program) + "_" + i.param.name;
                         });

struct RefusedCase {
  const char* name;
  const char* program;
  std::vector<std::string> args;
  std::string shown;  // the refused argument as the line shows it
  const char* meant;  // the option the refusal points to, or "" for none (then to --help)
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

std::vector<RefusedCase> refused_cases() {
  return {
      // Kelpward takes its options only: a DOS habit or a directory costs the file otherwise.
      {"slash_check", "kelpward", {"/check"}, "/check", "--check"},
      {"dash_check", "kelpward", {"-check"}, "-check", "--check"},
      {"slash_h", "kelpward", {"/h"}, "/h", "--help"},
      {"dash_c", "kelpward", {"-c"}, "-c", "--check"},
      {"Check", "kelpward", {"--Check"}, "--Check", "--check"},
      {"slash_V", "kelpward", {"/V"}, "/V", "--version"},
      {"a_directory", "kelpward", {"DATA"}, "DATA", ""},
      {"a_word", "kelpward", {"1"}, "1", ""},
      {"foreign_switch", "kelpward", {"/N1"}, "/N1", ""},
      {"empty", "kelpward", {""}, "", ""},
      {"after_check", "kelpward", {"--check", "x"}, "x", ""},
      {"the_first_of_two", "kelpward", {"foo", "-x"}, "foo", ""},
      {"slipped_help", "kelpward", {"--hlep"}, "--hlep", "--help"},
      // Torvane: its own options in any other spelling, case or cut, and any "--" argument.
      {"slash_check", "torvane", {"/check"}, "/check", "--check"},
      {"dash_check", "torvane", {"-check"}, "-check", "--check"},
      {"CHECK", "torvane", {"/CHECK"}, "/CHECK", "--check"},
      {"chek", "torvane", {"--chek"}, "--chek", "--check"},
      {"checks", "torvane", {"--checks"}, "--checks", "--check"},
      {"vresion", "torvane", {"--vresion"}, "--vresion", "--version"},
      {"dash_c", "torvane", {"-c"}, "-c", "--check"},
      {"slash_c", "torvane", {"/c"}, "/c", "--check"},
      {"slash_h", "torvane", {"/h"}, "/h", "--help"},
      {"H", "torvane", {"-H"}, "-H", "--help"},
      {"help_one_dash", "torvane", {"-Help"}, "-Help", "--help"},
      {"slash_v", "torvane", {"/v"}, "/v", "--version"},
      {"dash_v", "torvane", {"-v"}, "-v", "--version"},
      {"dash_version", "torvane", {"-version"}, "-version", "--version"},
      {"ver", "torvane", {"/VER"}, "/VER", "--version"},
      {"double_dash", "torvane", {"--"}, "--", ""},
      {"double_dash_word", "torvane", {"--node=1"}, "--node=1", ""},
      {"far_from_check", "torvane", {"--chck1"}, "--chck1", ""},
      {"among_ignored", "torvane", {"1", "/N1", "--Check"}, "--Check", "--check"},
      {"with_check", "torvane", {"--check", "-c"}, "-c", "--check"},
      // A control in the argument is shown as an escape, not sent to the terminal.
      {"controls", "torvane", {"--\x1b]0;x\x07\n"}, "--\\033]0;x\\a\\n", ""},
  };
}

// The one line of a refusal: the tool, the argument, and the option it is taken for or else
// the way to the help.
std::string refusal_line(const RefusedCase& c) {
  std::string head = std::string(c.program) + ": unknown ";
  if (c.meant[0] != '\0')
    return head + "option '" + c.shown + "'; nothing was read or changed; did you mean '" + c.program + " " +
           c.meant + "'?\n";
  std::string kind = !c.shown.empty() && (c.shown[0] == '-' || c.shown[0] == '/') ? "option" : "argument";
  return head + kind + " '" + c.shown + "'; nothing was read or changed. Try '" + c.program + " --help'.\n";
}

struct Refused : ArgumentsTest<RefusedCase> {};

TEST_P(Refused, EndsWith87BeforeAnythingIsReadOrWritten) {
  const RefusedCase& c = GetParam();
  e2e::ProcessResult r = run_on_a_pipe("yy", e2e::sunday_0007);
  ASSERT_EQ(r.failure, "");
  ASSERT_TRUE(r.exited) << "signal " << r.signal;
  EXPECT_EQ(r.exit_code, 87) << r.output;
  EXPECT_EQ(r.output, refusal_line(c));
  EXPECT_EQ(watch->events(), "") << "the BBS's directories were touched";
  EXPECT_EQ(read_file(bbs.data + "/LASTON.DAT"), bbs.laston);
  EXPECT_EQ(tree_changes(), "");
}

// In a terminal too: no screen, the terminal's settings never touched.
TEST_P(Refused, LeavesTheTerminalAlone) {
  const RefusedCase& c = GetParam();
  std::unique_ptr<e2e::RunResult> r = run_in_a_terminal();
  ASSERT_EQ(r->failure, "");
  ASSERT_TRUE(r->exited) << "signal " << r->signal;
  EXPECT_EQ(r->exit_code, 87);
  std::string line = refusal_line(c);
  line.insert(line.size() - 1, "\r");
  EXPECT_EQ(r->output, line);
  EXPECT_TRUE(e2e::same_settings(r->before, r->after))
      << "before: " << e2e::describe_settings(r->before) << "\nafter:  " << e2e::describe_settings(r->after);
  EXPECT_EQ(e2e::tree_difference(before, e2e::tree_of(bbs.temp.path)), "");
}

INSTANTIATE_TEST_SUITE_P(Arguments, Refused, ::testing::ValuesIn(refused_cases()),
                         [](const ::testing::TestParamInfo<RefusedCase>& i) {
                           return std::string(i.param.program) + "_" + i.param.name;
                         });

// Batch files may pass arguments: Torvane ignores words and foreign switches, and the run goes on.
struct OtherArguments : e2e::BbsTest<> {};

TEST_F(OtherArguments, TorvaneStillRecordsTheLogon) {
  e2e::ProcessPlan plan = e2e::process_plan("torvane", bbs.main, "yy", e2e::sunday_0007);
  plan.args = {"1", "/N1", "foo", "help", "-x", "/?x"};
  e2e::ProcessResult r = e2e::run_process(plan);
  ASSERT_EQ(r.failure, "");
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(read_file(bbs.data + "/LASTON.DAT"), e2e::sunday_record(e2e::fixture_sysop) + bbs.laston);
  EXPECT_EQ(read_file(bbs.data + "/HISTORY.DAT"), e2e::history_counted(bbs, 1));
}

// Kelpward with its one run option, --check, and nothing else still checks.
TEST_F(OtherArguments, KelpwardTakesItsCheck) {
  e2e::Tree before = e2e::tree_of(bbs.temp.path);
  e2e::ProcessPlan plan = e2e::process_plan("kelpward", bbs.data);
  plan.args = {"--check"};
  e2e::ProcessResult r = e2e::run_process(plan);
  ASSERT_EQ(r.failure, "");
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(r.output.find("\nverdict: "), std::string::npos) << r.output;
  EXPECT_EQ(e2e::tree_difference(before, e2e::tree_of(bbs.temp.path)), "");
}

}  // namespace

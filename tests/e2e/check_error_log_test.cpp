// --check reads ERROR.LOG back: a real run fails at each kind of step, and --check on the tree
// mended (and on the tree left broken) names the operation and file of the report's address and
// says how that file is met now; reports of another build, cut short, and a log of 10 MB, of
// which --check reads only the end.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "errors/error_sites.h"
#include "tests/e2e/e2e_bbs.h"
#include "tests/e2e/process_runs.h"

namespace {

using Mend = std::function<void(e2e::Bbs&)>;

struct StepCase {
  const char* name;
  std::function<void(e2e::Bbs&)> spoil;
  Mend mend;
  int code;
  const char* operation;  // "the open of history.dat", as --check names the report's address
  const char* now_label;  // the label of the check's own line for the file now
};

std::string main_file(const e2e::Bbs& b, const char* name) { return b.main + "/" + name; }
std::string data_file(const e2e::Bbs& b, const char* name) { return b.data + "/" + name; }

void move(const std::string& from, const std::string& to) { ASSERT_EQ(rename(from.c_str(), to.c_str()), 0); }

// One failing step of each kind; the mend puts back what the spoil took.
std::vector<StepCase> step_cases() {
  return {
      {"setup_file", [](e2e::Bbs& b) { move(main_file(b, "TORVANE.CFG"), b.temp.path + std::string("/cfg")); },
       [](e2e::Bbs& b) { move(b.temp.path + std::string("/cfg"), main_file(b, "TORVANE.CFG")); }, 2,
       "the open of torvane.cfg", "torvane.cfg: "},
      {"renegade_dat", [](e2e::Bbs& b) { ASSERT_EQ(truncate(main_file(b, "RENEGADE.DAT").c_str(), 9470), 0); },
       [](e2e::Bbs& b) { write_file(main_file(b, "RENEGADE.DAT"), b.renegade); }, 100,
       "the read of record 0 of renegade.dat", "renegade.dat: "},
      {"data_directory", [](e2e::Bbs& b) { move(b.data, b.main + "/DATA.OLD"); },
       [](e2e::Bbs& b) { move(b.main + "/DATA.OLD", b.data); }, 3, "the search for the data directory",
       "data directory: "},
      {"history_dat", [](e2e::Bbs& b) { move(data_file(b, "HISTORY.DAT"), b.temp.path + std::string("/h")); },
       [](e2e::Bbs& b) { move(b.temp.path + std::string("/h"), data_file(b, "HISTORY.DAT")); }, 2,
       "the open of history.dat", "history.dat: "},
      {"laston_dat", [](e2e::Bbs& b) { move(data_file(b, "LASTON.DAT"), b.temp.path + std::string("/l")); },
       [](e2e::Bbs& b) { move(b.temp.path + std::string("/l"), data_file(b, "LASTON.DAT")); }, 2,
       "the open of laston.dat", "laston.dat: "},
  };
}

void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }

e2e::ProcessResult check_in(const std::string& dir) {
  e2e::ProcessPlan plan = e2e::process_plan("torvane", dir);
  plan.args = {"--check"};
  return e2e::run_process(plan);
}

// The check's lines that begin with prefix.
std::vector<std::string> lines_with(const std::string& output, const std::string& prefix) {
  std::vector<std::string> found;
  for (const std::string& line : e2e::lines_of(output))
    if (line.compare(0, prefix.size(), prefix) == 0) found.push_back(line);
  return found;
}

// The line of the check that begins with prefix; "" when none does, and a failure when several do.
std::string line_with(const std::string& output, const std::string& prefix) {
  std::vector<std::string> found = lines_with(output, prefix);
  EXPECT_LE(found.size(), 1u) << output;
  return found.empty() ? "" : found[0];
}

// The line after the check's line that is exactly line; "" when none is.
std::string line_after(const std::string& output, const std::string& line) {
  size_t at = output.find(line + "\n");
  if (at == std::string::npos || (at > 0 && output[at - 1] != '\n')) return "";
  at += line.size() + 1;
  size_t end = output.find('\n', at);
  return output.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// The address a report gives, "SSSS:OOOO".
std::string address_of(const std::string& log) {
  std::vector<std::string> lines = crlf_lines(log);
  if (lines.size() < 8) return "";
  return lines[6].substr(11) + ":" + lines[7].substr(11);
}

class CheckErrorLog : public e2e::BbsTest<::testing::TestWithParam<StepCase>> {};

TEST_P(CheckErrorLog, NamesTheFailedStepAndHowItsFileIsMetNow) {
  const StepCase& c = GetParam();
  c.spoil(bbs);
  e2e::ProcessResult run = e2e::run_process(e2e::process_plan("torvane", bbs.main, "yy"));
  ASSERT_TRUE(run.exited) << run.failure;
  ASSERT_EQ(run.exit_code, c.code) << run.output;
  std::string log = read_file(main_file(bbs, "ERROR.LOG"));
  std::string address = address_of(log);
  ASSERT_EQ(address.size(), 9u) << log;
  const std::string code_words = " code " + std::to_string(c.code) + " (";

  // Left broken: the same step meets its file the same way.
  e2e::ProcessResult broken = check_in(bbs.main);
  EXPECT_EQ(broken.exit_code, c.code) << broken.output;
  EXPECT_EQ(line_with(broken.output, "ERROR.LOG: 1 report"), "ERROR.LOG: 1 report of failed runs in it")
      << broken.output;
  std::string last = line_with(broken.output, "ERROR.LOG: the last report, of ");
  EXPECT_NE(last.find(" by Torvane:" + code_words), std::string::npos) << broken.output;
  EXPECT_EQ(last.substr(last.size() - 13), " at " + address) << broken.output;
  EXPECT_EQ(line_with(broken.output, "ERROR.LOG: in this build, "),
            "ERROR.LOG: in this build, " + address + " is " + c.operation)
      << broken.output;
  // The check's own line for the file, repeated from above: the one with the code.
  std::string still = line_after(broken.output, "ERROR.LOG: still so now, as found above:");
  ASSERT_EQ(still.compare(0, std::strlen(c.now_label), c.now_label), 0) << broken.output;
  std::vector<std::string> own = lines_with(broken.output, c.now_label);
  EXPECT_GE(std::count(own.begin(), own.end(), still), 2) << broken.output;
  // The data directory's finding words where the search stopped, without a code.
  if (std::string(c.now_label) != "data directory: ") {
    EXPECT_NE(still.find(code_words), std::string::npos) << broken.output;
  }
  EXPECT_EQ(line_with(broken.output, "ERROR.LOG: met well now"), "") << broken.output;

  // Mended: the same address, now met well, in the check's own first line for the file.
  c.mend(bbs);
  e2e::ProcessResult mended = check_in(bbs.main);
  EXPECT_EQ(mended.exit_code, 0) << mended.output;
  EXPECT_EQ(line_with(mended.output, "ERROR.LOG: in this build, "),
            "ERROR.LOG: in this build, " + address + " is " + c.operation)
      << mended.output;
  std::string well = line_after(mended.output, "ERROR.LOG: met well now, as found above:");
  ASSERT_EQ(well.compare(0, std::strlen(c.now_label), c.now_label), 0) << mended.output;
  EXPECT_EQ(lines_with(mended.output, c.now_label).at(0), well) << mended.output;
  EXPECT_EQ(line_with(mended.output, "ERROR.LOG: still so"), "") << mended.output;
  e2e::expect_fixed_words_fit(mended.output, bbs.temp.path);
  e2e::expect_fixed_words_fit(broken.output, bbs.temp.path);
  // The report was written today, by this program or after it.
  EXPECT_EQ(line_with(mended.output, "ERROR.LOG: the report is older"), "") << mended.output;
}

INSTANTIATE_TEST_SUITE_P(Steps, CheckErrorLog, ::testing::ValuesIn(step_cases()),
                         [](const ::testing::TestParamInfo<StepCase>& i) { return std::string(i.param.name); });

// A report as the exit handler writes it, at an address and for a code.
std::string report(const std::string& date, int code, const std::string& error_line, const std::string& segment,
                   const std::string& offset) {
  std::string r = "Error Log Generated by Torvane\r\nDate : " + date + "\r\nRun-time error occurred\r\nExitcode = " +
                  std::to_string(code) + "\r\n" + error_line + "\r\nAddress of error:\r\n  Segment: " + segment +
                  "\r\n  Offset:  " + offset + "\r\n   Contents of Screen at runtime error : \r\n" +
                  std::string(48, '-') + "\r\n";
  for (int row = 0; row < 23; ++row) r += std::string(80, row == 0 ? 'T' : ' ') + "\r\n";
  return r + std::string(80, '-') + "\r\n";
}

class CheckErrorLogText : public e2e::BbsTest<> {
 protected:
  // A real report of a missing history.dat, its address in this build.
  std::string real_report() {
    move(data_file(bbs, "HISTORY.DAT"), bbs.temp.path + std::string("/h"));
    e2e::ProcessResult run = e2e::run_process(e2e::process_plan("torvane", bbs.main, "yy", e2e::sunday_0007));
    EXPECT_EQ(run.exit_code, 2) << run.output;
    move(bbs.temp.path + std::string("/h"), data_file(bbs, "HISTORY.DAT"));
    std::string log = read_file(main_file(bbs, "ERROR.LOG"));
    EXPECT_EQ(crlf_lines(log).size(), 34u);
    return log;
  }
};

// An address no operation of this build has: the date and the code alone.
TEST_F(CheckErrorLogText, AnUnknownAddressGivesTheDateAndCodeAlone) {
  std::string older = real_report();
  write_file(main_file(bbs, "ERROR.LOG"), older + report("3/9/2026", 5, "DOS ERROR      File access denied", "0001", "0002"));
  e2e::ProcessResult r = check_in(bbs.main);
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(line_with(r.output, "ERROR.LOG: 2 reports"), "ERROR.LOG: 2 reports of failed runs in it") << r.output;
  EXPECT_EQ(line_with(r.output, "ERROR.LOG: the last report, of "),
            "ERROR.LOG: the last report, of 3/9/2026 by Torvane: code 5 (DOS ERROR, File access denied) at 0001:0002")
      << r.output;
  EXPECT_EQ(line_after(r.output, "ERROR.LOG: in this build, 0001:0002 is no operation: its date and code alone"),
            "ERROR.LOG: the report may come from another version, or from another program")
      << r.output;
  EXPECT_EQ(lines_with(r.output, "ERROR.LOG: met well now").size() + lines_with(r.output, "ERROR.LOG: still so").size(),
            0u)
      << r.output;
  e2e::expect_fixed_words_fit(r.output, bbs.temp.path);

  // Another program's report: its date and code, and no address read as Torvane's.
  std::string theirs = report("3/9/2026", 5, "DOS ERROR      File access denied", "7220", "009B");
  theirs.replace(theirs.find("Torvane"), 7, "Other");
  write_file(main_file(bbs, "ERROR.LOG"), older + theirs);
  r = check_in(bbs.main);
  EXPECT_EQ(line_with(r.output, "ERROR.LOG: another program"),
            "ERROR.LOG: another program wrote the last report: its date and code alone")
      << r.output;
  EXPECT_EQ(line_with(r.output, "ERROR.LOG: in this build"), "") << r.output;
}

// A report older than the program: its address may be another operation's in the build that
// wrote it, and the check says so.
TEST_F(CheckErrorLogText, AReportOlderThanTheProgramIsSaidToBe) {
  std::string log = real_report();  // dated 12/20/2026, before this build
  e2e::ProcessResult r = check_in(bbs.main);
  const std::string prefix = "ERROR.LOG: the report is older than this program (of ";
  std::string older = line_with(r.output, prefix);
  ASSERT_GT(older.size(), prefix.size() + 2) << r.output;
  EXPECT_EQ(older.substr(older.size() - 2), "):") << r.output;
  EXPECT_EQ(line_after(r.output, older), "ERROR.LOG: the build that wrote it may have had another operation there")
      << r.output;
  EXPECT_EQ(line_with(r.output, "ERROR.LOG: in this build, "),
            "ERROR.LOG: in this build, " + address_of(log) + " is the open of history.dat")
      << r.output;
}

// A log cut inside a report: the whole ones before it are counted, and the last is said to be
// cut where it is.
TEST_F(CheckErrorLogText, ALogCutInsideAReportSaysWhere) {
  std::string whole = real_report();
  struct Cut {
    const char* name;
    size_t at;  // bytes of the second report kept
    const char* words;
  };
  size_t exitcode_end = whole.find("\r\nDOS ERROR") + 2;
  size_t dump_middle = whole.find(std::string(48, '-')) + 48 + 2 + 82 * 10 + 40;
  const Cut cuts[] = {
      {"before the code", whole.find("Exitcode"), ": cut short before its code"},
      {"before the address", exitcode_end, "), cut short before its address"},
      {"in the screen's copy", dump_middle, ""},
      {"at a ^Z, inside the screen's copy", dump_middle, ""},
  };
  for (const Cut& c : cuts) {
    SCOPED_TRACE(c.name);
    std::string text = whole + whole.substr(0, c.at);
    if (std::string(c.name).find("^Z") != std::string::npos) text += "\x1A";
    write_file(main_file(bbs, "ERROR.LOG"), text);
    e2e::ProcessResult r = check_in(bbs.main);
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_EQ(line_with(r.output, "ERROR.LOG: 2 reports"), "ERROR.LOG: 2 reports of failed runs in it") << r.output;
    std::string last = line_with(r.output, "ERROR.LOG: the last report, of ");
    if (c.words[0] != '\0') {
      EXPECT_EQ(last.substr(last.size() - std::strlen(c.words)), c.words) << r.output;
      EXPECT_EQ(line_with(r.output, "ERROR.LOG: in this build, "), "") << r.output;
    } else {
      EXPECT_EQ(last.substr(last.size() - 13), " at " + address_of(whole)) << r.output;
      EXPECT_EQ(line_with(r.output, "ERROR.LOG: the last report is cut short"),
                "ERROR.LOG: the last report is cut short in its copy of the screen")
          << r.output;
      EXPECT_EQ(line_after(r.output, "ERROR.LOG: met well now, as found above:").substr(0, 13), "history.dat: ")
          << r.output;
    }
  }
}

// The first site of this kind on this file whose operation begins with words.
const errors::ErrorSite* site_of(errors::SiteKind kind, const std::string& file, const std::string& words) {
  for (const errors::ErrorSite* s = errors::error_sites_begin(); s != errors::error_sites_end(); ++s)
    if (s->kind == kind && s->file == file && std::string(s->operation).compare(0, words.size(), words) == 0) return s;
  return nullptr;
}

std::string hex4(unsigned w) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", w & 0xFFFF);
  return text;
}

// What --check can say of a failure it does not repeat: a write it never makes, a lock it only
// asks about, a file the run no longer reaches, a file that fails before the operation now.
TEST_F(CheckErrorLogText, AFailureTheCheckCannotRepeatSaysWhatItSees) {
  struct Case {
    const char* name;
    errors::SiteKind kind;
    const char* file;
    const char* words;
    int code;
    const char* spoil;  // a data file to remove first, or ""
    std::vector<std::string> lines;  // the lines after "in this build, ..."
  };
  const Case cases[] = {
      {"a write in the shift", errors::site_not_repeated, "laston.dat", "a shift's write", 101, "",
       {"ERROR.LOG: --check writes nothing, so it cannot tell whether this fails again",
        "ERROR.LOG: what it sees now, as found above:",
        "laston.dat: a run can write it: its own open for reading and writing succeeded"}},
      {"a lock held past 5 s", errors::site_lock, "laston.dat", "the lock of", 5, "",
       {"ERROR.LOG: a lock held past 5 s is not met again on demand", "ERROR.LOG: what it sees now, as found above:",
        "laston.dat: lock free: no other run holds it now"}},
      {"a write, and the file now missing", errors::site_not_repeated, "laston.dat", "a shift's write", 101,
       "LASTON.DAT", {"ERROR.LOG: now a run fails before it gets there, as found above:"}},
      // A report's own write cannot end in a report, but an older build's address may match one.
      {"a write of a report", errors::site_not_repeated, "ERROR.LOG", "a write of the report", 101, "",
       {"ERROR.LOG: --check writes nothing, so it cannot tell whether this fails again",
        "ERROR.LOG: what it sees now, as found above:", "ERROR.LOG: a report could be appended"}},
      {"a file no longer reached", errors::site_repeated, "laston.dat", "the open of", 5, "HISTORY.DAT",
       {"ERROR.LOG: now laston.dat is not reached: a run stops before it, at history.dat"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const errors::ErrorSite* site = site_of(c.kind, c.file, c.words);
    ASSERT_NE(site, nullptr);
    std::string address = hex4(site->segment) + ":" + hex4(site->offset);
    std::string spoilt = c.spoil[0] != '\0' ? data_file(bbs, c.spoil) : "";
    if (!spoilt.empty()) move(spoilt, bbs.temp.path + std::string("/spoilt"));
    write_file(main_file(bbs, "ERROR.LOG"), report("3/9/2099", c.code, "I/O ERROR      Disk write error",
                                                   address.substr(0, 4), address.substr(5)));
    e2e::ProcessResult r = check_in(bbs.main);
    if (!spoilt.empty()) move(bbs.temp.path + std::string("/spoilt"), spoilt);
    std::string line = "ERROR.LOG: in this build, " + address + " is " + site->operation + " " + site->file;
    ASSERT_EQ(line_with(r.output, "ERROR.LOG: in this build, "), line) << r.output;
    for (const std::string& next : c.lines) {
      EXPECT_EQ(line_after(r.output, line), next) << r.output;
      line = next;
    }
    if (std::string(c.spoil) == "LASTON.DAT") {
      EXPECT_NE(line_after(r.output, line).find("laston.dat: no laston.dat (any case) in "), std::string::npos) << r.output;
    }
    e2e::expect_fixed_words_fit(r.output, bbs.temp.path);
  }
}

// The bytes the program read from ERROR.LOG, by strace: reads on each descriptor opened on it.
long bytes_read_from_log(const std::string& trace) {
  static const std::regex call(R"(^(?:\d+\s+)?(\w+)\((.*)\)\s+=\s+(-?\d+).*$)");
  std::map<long, bool> log_fds;
  long total = 0;
  for (const std::string& line : e2e::lines_of(trace)) {
    std::smatch m;
    if (!std::regex_match(line, m, call)) continue;
    std::string name = m[1], args = m[2];
    long result = std::stol(m[3]);
    if (name == "openat" || name == "open") {
      if (result >= 0) log_fds[result] = args.find("ERROR.LOG\"") != std::string::npos;
      continue;
    }
    long fd = std::atol(args.c_str());
    if (!log_fds[fd]) continue;
    if ((name == "read" || name == "pread64" || name == "readv" || name == "preadv") && result > 0) total += result;
    if (name == "close") log_fds[fd] = false;
  }
  return total;
}

// A log of 10 MB: --check reads its end, the bound and no more, and says that more may precede.
TEST_F(CheckErrorLogText, ALogOf10MBIsReadOnlyToItsBound) {
  if (access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "strace is not installed";
  std::string one = real_report();
  std::string log;
  while (log.size() < 10 * 1024 * 1024) log += one;
  write_file(main_file(bbs, "ERROR.LOG"), log);
  std::string trace = bbs.temp.path + std::string("/trace");
  e2e::ProcessPlan plan = e2e::process_plan("torvane", bbs.main);
  plan.args = {"-f", "-qq", "-e", "trace=open,openat,read,pread64,readv,preadv,close", "-o", trace, plan.program,
               "--check"};
  plan.program = "/usr/bin/strace";
  // LeakSanitizer cannot run under ptrace: a sanitizer build would end with 1 for it.
  plan.extra_env = {"LSAN_OPTIONS=detect_leaks=0"};
  e2e::ProcessResult r = e2e::run_process(plan);
  ASSERT_TRUE(r.exited) << r.failure;
  EXPECT_EQ(r.exit_code, 0) << r.output;
  std::string traced = read_file(trace);
  ASSERT_NE(traced.find("ERROR.LOG"), std::string::npos) << traced;
  long read = bytes_read_from_log(traced);
  EXPECT_GT(read, 0) << traced;
  // The window, and the last 128 bytes that the exit handler's own open reads for a byte 26.
  EXPECT_LE(read, 65536 + 128) << traced;
  // 65536 bytes hold 28 whole reports of 2,300 bytes or so, the first cut at the window's start.
  std::string count = line_with(r.output, "ERROR.LOG: 2");
  EXPECT_EQ(count.substr(count.find(" reports")), " reports in its last 65536 bytes, and more may precede them")
      << r.output;
  EXPECT_EQ(line_with(r.output, "ERROR.LOG: in this build, "),
            "ERROR.LOG: in this build, " + address_of(one) + " is the open of history.dat")
      << r.output;
}

}  // namespace

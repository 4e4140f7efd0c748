// What --check says beyond the verdict: it goes on past a file it can read but a run cannot
// write, it says why a run would be refused or would not find a directory, and it notes what a
// sysop should know though a run would succeed. All through the real program, as a user that is
// not root where permissions matter.
#include <ftw.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/e2e/e2e_bbs.h"
#include "tests/e2e/process_runs.h"
#include "tests/support/bbs_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int nobody = 65534;

int give_to_nobody(const char* path, const struct stat*, int, FTW*) { return lchown(path, nobody, nobody); }

struct Checked {
  int exit_code = -1;
  std::string output;
};

// --check of program in dir, as nobody when the test runs as root (root passes permission tests).
Checked check(const char* program, const std::string& dir, const e2e::Bbs& b, std::vector<std::string> env = {}) {
  e2e::ProcessPlan plan = e2e::process_plan(program, dir);
  plan.args = {"--check"};
  plan.extra_env = std::move(env);
  if (geteuid() == 0) {
    EXPECT_EQ(nftw(b.temp.path, give_to_nobody, 16, FTW_PHYS), 0);
    plan.run_as_uid = plan.run_as_gid = nobody;
  }
  e2e::ProcessResult r = e2e::run_process(plan);
  EXPECT_EQ(r.failure, "");
  EXPECT_TRUE(r.exited);
  e2e::expect_fixed_words_fit(r.output, b.temp.path);
  return {r.exit_code, r.output};
}

bool holds(const std::string& output, const std::string& line) {
  return output.find(line) != std::string::npos;
}

struct CheckReasons : e2e::BbsTest<> {};

// A tree copied from a CD: renegade.dat and laston.dat without write bits. One check names both,
// and the data directory and history.dat between them; the verdict is the first.
TEST_F(CheckReasons, ReadOnlyRenegadeAndLastonAreBothNamed) {
  ASSERT_EQ(chmod((bbs.main + "/RENEGADE.DAT").c_str(), 0444), 0);
  ASSERT_EQ(chmod((bbs.data + "/LASTON.DAT").c_str(), 0444), 0);
  Checked c = check("torvane", bbs.main, bbs);
  EXPECT_EQ(c.exit_code, 5) << c.output;
  const char* expected[] = {
      "renegade.dat: a run cannot open it for reading and writing: code 5 (DOS ERROR, File access denied)\n",
      "renegade.dat: read on for what follows (opened for reading only)\n",
      "data path: \"C:\\RG\\DATA\\\" (record 0 of renegade.dat)\n",
      "history.dat: a run can write it",
      "history.dat: today's call counter 41 (record 3)\n",
      "laston.dat: a run cannot open it for reading and writing: code 5 (DOS ERROR, File access denied)\n",
      "verdict: a run would fail at renegade.dat with code 5 (DOS ERROR, File access denied)",
  };
  size_t at = 0;
  for (const char* line : expected) {
    size_t found = c.output.find(line, at);
    EXPECT_NE(found, std::string::npos) << "no \"" << line << "\" in order in:\n" << c.output;
    if (found != std::string::npos) at = found;
  }
  // No lock is asked about on a file a run could not open.
  EXPECT_FALSE(holds(c.output, "renegade.dat: lock")) << c.output;

  // A read-only history.dat is read alone too: today's counter is still shown.
  ASSERT_EQ(chmod((bbs.main + "/RENEGADE.DAT").c_str(), 0644), 0);
  ASSERT_EQ(chmod((bbs.data + "/HISTORY.DAT").c_str(), 0444), 0);
  c = check("torvane", bbs.main, bbs);
  EXPECT_EQ(c.exit_code, 5) << c.output;
  EXPECT_TRUE(holds(c.output, "\nhistory.dat: read on for what follows (opened for reading only)\n")) << c.output;
  EXPECT_TRUE(holds(c.output, "\nhistory.dat: today's call counter 41 (record 3)\n")) << c.output;
  EXPECT_FALSE(holds(c.output, "history.dat: lock")) << c.output;
  EXPECT_TRUE(holds(c.output, "\nverdict: a run would fail at history.dat with code 5")) << c.output;
}

// Code 5, explained: the mode, the owner and the group, who the run is, and the cause that
// applies. Each tree is given to nobody, then one thing is done to laston.dat as root.
TEST_F(CheckReasons, AccessDeniedSaysWhy) {
  if (geteuid() != 0) GTEST_SKIP() << "making another user's file and link needs root";
  struct Case {
    const char* name;
    std::function<void(const std::string& laston)> spoil;
    const char* mode_line;  // after "laston.dat: ", or "" for none
    const char* why;        // the why line, or "" where an earlier line says it
    const char* said;       // a line that must be there
  } cases[] = {
      {"no write bit", [](const std::string& l) { ASSERT_EQ(chmod(l.c_str(), 0444), 0); },
       "mode 0444 (r--r--r--), owner uid 65534", "why: no write bit at all: DOS read-only, for root too (chmod u+w)",
       ""},
      {"another owner", [](const std::string& l) { ASSERT_EQ(chown(l.c_str(), 0, 0), 0); },
       "mode 0644 (rw-r--r--), owner uid 0 (root), group gid 0", "why: no write permission for this user (chown it to this user)",
       ""},
      {"a directory in its place",
       [](const std::string& l) {
         ASSERT_EQ(unlink(l.c_str()), 0);
         ASSERT_EQ(mkdir(l.c_str(), 0755), 0);
         ASSERT_EQ(chown(l.c_str(), nobody, nobody), 0);
       },
       "mode 0755 (rwxr-xr-x)", "why: no ordinary file: a directory or the like is in its place", ""},
      {"a planted link",
       [](const std::string& l) {
         ASSERT_EQ(rename(l.c_str(), (l + ".REAL").c_str()), 0);
         ASSERT_EQ(symlink((l + ".REAL").c_str(), l.c_str()), 0);
         ASSERT_EQ(lchown(l.c_str(), 1234, 1234), 0);
       },
       "", "", "laston.dat: another user's link, refused, and nothing is read through it:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    e2e::Bbs b;
    e2e::make_bbs(b);
    ASSERT_EQ(nftw(b.temp.path, give_to_nobody, 16, FTW_PHYS), 0);
    c.spoil(b.data + "/LASTON.DAT");
    e2e::ProcessPlan plan = e2e::process_plan("torvane", b.main);
    plan.args = {"--check"};
    plan.run_as_uid = plan.run_as_gid = nobody;
    e2e::ProcessResult r = e2e::run_process(plan);
    EXPECT_EQ(r.exit_code, 5) << r.output;
    EXPECT_TRUE(holds(r.output, "laston.dat: a run cannot open it for reading and writing: code 5")) << r.output;
    if (c.mode_line[0] != '\0') {
      EXPECT_TRUE(holds(r.output, std::string("\nlaston.dat: ") + c.mode_line)) << r.output;
      EXPECT_TRUE(holds(r.output, "\nlaston.dat: this run: uid 65534 (nobody), groups gid 65534")) << r.output;
    }
    if (c.why[0] != '\0') {
      EXPECT_TRUE(holds(r.output, std::string("\nlaston.dat: ") + c.why + "\n")) << r.output;
    } else {
      EXPECT_FALSE(holds(r.output, "laston.dat: why:")) << r.output;
    }
    if (c.said[0] != '\0') {
      EXPECT_TRUE(holds(r.output, c.said)) << r.output;
    }
    // Never a cause on a file a run may write.
    EXPECT_FALSE(holds(r.output, "history.dat: why:")) << r.output;
    e2e::remove_bbs(b);
  }
}

// torvane.cfg from a modern editor: with a byte-order mark, or without one but with UTF-8
// letters, it is noted with what the BBS shows and how to convert it; CP437 text is not, nor
// bytes that only look like UTF-8, and the verdict stays a success either way.
TEST_F(CheckReasons, AUtf8SetupFileIsNotedWithItsConversion) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* shown;  // the sysop name line
    const char* why;    // in the first note, or "" for no note
  } cases[] = {
      {"byte-order mark", "\xEF\xBB\xBFJos\xC3\xA9 M\xC3\xBCller\r\nHome\r\n",
       "sysop name: \"\xE2\x88\xA9\xE2\x95\x97\xE2\x94\x90Jos\xE2\x94\x9C\xE2\x8C\x90 M\xE2\x94\x9C\xE2\x95\x9Dller\"",
       "it begins with a byte-order mark"},
      {"UTF-8 letters", "Jos\xC3\xA9 M\xC3\xBCller\r\nHome\r\n",
       "sysop name: \"Jos\xE2\x94\x9C\xE2\x8C\x90 M\xE2\x94\x9C\xE2\x95\x9Dller\"", "a line holds multibyte UTF-8"},
      {"CP437", "Jos\x82 M\x81ller\r\nHome\r\n", "sysop name: \"Jos\xC3\xA9 M\xC3\xBCller\"", ""},
      // An encoded surrogate (U+D800) is no UTF-8 character, so the line is not UTF-8 text.
      {"an encoded surrogate", "Jos\xED\xA0\x80 M\xC3\xBCller\r\nHome\r\n",
       "sysop name: \"Jos\xCF\x86\xC3\xA1\xC3\x87 M\xE2\x94\x9C\xE2\x95\x9Dller\"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(bbs.main + "/TORVANE.CFG", c.bytes);
    Checked r = check("torvane", bbs.main, bbs);
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_TRUE(holds(r.output, std::string("\n") + c.shown + "\n")) << r.output;
    if (c.why[0] == '\0') {
      EXPECT_FALSE(holds(r.output, "note:")) << r.output;
      continue;
    }
    EXPECT_TRUE(holds(r.output, std::string("note: torvane.cfg is UTF-8 (") + c.why + "), not CP437 text\n")) << r.output;
    EXPECT_TRUE(holds(r.output, "note: a run stores its bytes as they are, and the BBS shows them as above\n"));
    // The commands name the file as it lies on disk.
    EXPECT_TRUE(holds(r.output, "note: sed '1s/^\\xEF\\xBB\\xBF//' TORVANE.CFG >torvane.utf8 &&\n")) << r.output;
    EXPECT_TRUE(holds(r.output, "note:   mv torvane.new TORVANE.CFG\n")) << r.output;
    EXPECT_TRUE(holds(r.output, "\nverdict: a logon here would succeed (exit code 0)\n"));
  }
}

// The sysop name and the location as the new record stores them: cut to their fields (36 and 30
// characters), and said so only when a line is longer.
TEST_F(CheckReasons, SetupLinesAreShownCutToTheirFields) {
  struct Case {
    size_t name, location;  // the lengths of the two lines
  } cases[] = {{36, 30}, {37, 30}, {36, 31}, {60, 45}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.name) + " and " + std::to_string(c.location));
    std::string name(c.name, 'n'), location(c.location, 'l');
    write_file(bbs.main + "/TORVANE.CFG", name + "\r\n" + location + "\r\n");
    Checked r = check("torvane", bbs.main, bbs);
    EXPECT_EQ(r.exit_code, 0) << r.output;
    std::string name_line = "\nsysop name: \"" + name.substr(0, 36) + "\"";
    std::string location_line = "\nlocation: \"" + location.substr(0, 30) + "\"";
    EXPECT_TRUE(holds(r.output, name_line + (c.name > 36 ? " (cut to 36 characters)\n" : "\n"))) << r.output;
    EXPECT_TRUE(holds(r.output, location_line + (c.location > 30 ? " (cut to 30 characters)\n" : "\n"))) << r.output;
  }
}

// A failing run whose ERROR.LOG cannot be opened ends with the exit handler's own 105, as the run
// does (error_report_test.cpp): the check says so above the verdict.
TEST_F(CheckReasons, ALogThatCannotTakeTheReportEndsWith105) {
  ASSERT_EQ(std::remove((bbs.data + "/HISTORY.DAT").c_str()), 0);
  ASSERT_EQ(mkdir((bbs.main + "/ERROR.LOG").c_str(), 0755), 0);
  Checked c = check("torvane", bbs.main, bbs);
  EXPECT_EQ(c.exit_code, 105) << c.output;
  EXPECT_TRUE(holds(c.output, "\nERROR.LOG: it cannot take the report: the standard message, no panel, code 105\n"))
      << c.output;
}

// A link to itself is a loop of links, as the failure line says too: as laston.dat, and as the
// data directory (the search upwards then goes on past it, and finds nothing further up).
TEST_F(CheckReasons, ALoopOfLinksIsNamedAsOne) {
  unlink((bbs.data + "/LASTON.DAT").c_str());
  ASSERT_EQ(symlink("LASTON.DAT", (bbs.data + "/LASTON.DAT").c_str()), 0);
  Checked c = check("torvane", bbs.main, bbs);
  EXPECT_EQ(c.exit_code, 3) << c.output;
  EXPECT_TRUE(holds(c.output, "\nlaston.dat: a loop of links: a run stops there: code 3 (DOS ERROR, Path not found)\n"))
      << c.output;
  EXPECT_FALSE(holds(c.output, "laston.dat: which is")) << c.output;  // the loop is said once
  EXPECT_FALSE(holds(c.output, "cannot be found")) << c.output;
  ASSERT_EQ(rename(bbs.data.c_str(), (bbs.main + "/DATA.OLD").c_str()), 0);
  ASSERT_EQ(symlink("DATA", bbs.data.c_str()), 0);
  c = check("torvane", bbs.main, bbs);
  EXPECT_EQ(c.exit_code, 3) << c.output;
  EXPECT_TRUE(holds(c.output, "\ndata directory: `C:\\RG\\DATA\\history.dat`: a loop of links at DATA in " + bbs.main +
                                  ": code 3 (DOS ERROR, Path not found)\n"))
      << c.output;
}

// The conversion as --check prints it, its lines run as they stand: a file it can convert becomes
// the CP437 text the BBS expects; one it cannot (a letter CP437 lacks) stays as it was. Either
// way nothing is left beside it.
TEST_F(CheckReasons, TheNotesConversionMakesCp437OrLeavesTheFileAsItWas) {
  struct Case {
    const char* name;
    const char* bytes;
    const char* after;  // null: the file stays as it was
  } cases[] = {
      {"byte-order mark", "\xEF\xBB\xBFJos\xC3\xA9 M\xC3\xBCller\r\nHome\r\n", "Jos\x82 M\x81ller\r\nHome\r\n"},
      {"a letter CP437 lacks", "\xEF\xBB\xBFJo\xC5\xA1ko\r\nHome\r\n", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(bbs.main + "/TORVANE.CFG", c.bytes);
    Checked r = check("torvane", bbs.main, bbs);
    size_t from = r.output.find("note: to convert it, run these four lines in this directory:\n");
    ASSERT_NE(from, std::string::npos) << r.output;
    std::string script;
    size_t at = r.output.find('\n', from) + 1;
    for (int n = 0; n < 4; ++n) {
      size_t end = r.output.find('\n', at);
      ASSERT_EQ(r.output.compare(at, 6, "note: "), 0) << r.output;
      script += r.output.substr(at + 6, end - at - 6) + "\n";
      at = end + 1;
    }
    std::string command = "cd '" + bbs.main + "' && { " + script + "} 2>/dev/null";
    (void)std::system(command.c_str());
    EXPECT_EQ(read_file(bbs.main + "/TORVANE.CFG"), c.after ? c.after : c.bytes) << script;
    EXPECT_NE(access((bbs.main + "/torvane.utf8").c_str(), F_OK), 0) << script;
    EXPECT_NE(access((bbs.main + "/torvane.new").c_str(), F_OK), 0) << script;
  }
}

// Two entries that match a name in different cases: both are named, and the one a run takes.
TEST_F(CheckReasons, TwoCasesOfANameAreNamed) {
  write_file(bbs.data + "/laston.dat", "");
  Checked r = check("torvane", bbs.main, bbs);
  EXPECT_TRUE(holds(r.output, "\nnote: laston.dat: LASTON.DAT and laston.dat both match; a run uses LASTON.DAT\n") ||
              holds(r.output, "\nnote: laston.dat: laston.dat and LASTON.DAT both match; a run uses laston.dat\n"))
      << r.output;
  // The one a run uses is the one found.
  size_t found = r.output.find("laston.dat: found as ");
  ASSERT_NE(found, std::string::npos);
  std::string used = r.output.substr(found, r.output.find('\n', found) - found);
  std::string name = used.substr(used.rfind('/') + 1);
  EXPECT_TRUE(holds(r.output, "; a run uses " + name + "\n")) << r.output;
  EXPECT_FALSE(holds(r.output, "note: history.dat")) << r.output;
}

// Kelpward in the main directory: the note names the data directory where laston.dat belongs;
// with no laston.dat the verdict says a run would create one, beside a file it would replace
// with the number of callers there.
TEST_F(CheckReasons, KelpwardNotesTheMainDirectoryAndCountsTheCallers) {
  Checked main = check("kelpward", bbs.main, bbs);
  EXPECT_EQ(main.exit_code, 0) << main.output;
  EXPECT_TRUE(holds(main.output, "\nnote: this directory holds renegade.dat: it is the BBS's main directory\n"))
      << main.output;
  EXPECT_TRUE(holds(main.output, "\nnote: laston.dat belongs in the data directory, " + bbs.data + "\n")) << main.output;
  EXPECT_TRUE(holds(main.output, "\nverdict: a run would create laston.dat with one fresh record (exit code 0)\n"))
      << main.output;
  Checked data = check("kelpward", bbs.data, bbs);
  EXPECT_FALSE(holds(data.output, "note:")) << data.output;
  EXPECT_TRUE(holds(data.output, "\nverdict: a run would replace laston.dat (" + std::to_string(e2e::fixture_callers) +
                                     " callers) with a fresh one (exit code 0)\n"))
      << data.output;
}

// The note finds the data directory by the run's own look-up: where it is not there the note
// quotes the data path, and a path no data file's name can be made from gets the bare note.
TEST_F(CheckReasons, KelpwardsNoteFollowsTheRunsLookUp) {
  struct Case {
    std::string path;
    std::string note;
  } cases[] = {
      {"DATA\\", "note: laston.dat belongs in the data directory, " + bbs.data + "\n"},
      {"data\\", "note: laston.dat belongs in the data directory, " + bbs.data + "\n"},
      {"NONE\\", "note: laston.dat belongs in the data directory that renegade.dat names, \"NONE\\\"\n"},
      {std::string("DA\0A\\", 5), "note: laston.dat belongs in the data directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    write_file(bbs.main + "/RENEGADE.DAT", testing_support::system_record(c.path, 0));
    Checked r = check("kelpward", bbs.main, bbs);
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_TRUE(holds(r.output, "\n" + c.note)) << r.output;
  }
}

// A data directory on a file system mounted read-only: 150, and the why names the mount. The
// mount is made in a mount namespace of the check's own, which ends with it.
TEST_F(CheckReasons, AReadOnlyFileSystemIsNamed) {
  if (geteuid() != 0) GTEST_SKIP() << "a read-only bind mount needs root";
  auto in_namespace = [&](const std::string& then) {
    return "unshare -m sh -c 'mount --bind \"$0\" \"$0\" && mount -o remount,ro,bind \"$0\" && cd \"$1\" && " + then +
           "' '" + bbs.data + "' '" + bbs.main + "' '" + e2e::program_path("torvane") + "' >'" + bbs.temp.path +
           "/out' 2>&1";
  };
  // The mount first, alone: a machine may give no mount namespace (a container without the
  // right) or make its root private only where it is a mount point (a plain chroot: "cannot
  // change root filesystem propagation"). That is the machine's lack, not the check's fault.
  if (std::system(in_namespace("exec true").c_str()) != 0)
    GTEST_SKIP() << "no read-only bind mount in a mount namespace of its own here: "
                 << read_file(std::string(bbs.temp.path) + "/out");
  int status = std::system(in_namespace("exec \"$2\" --check").c_str());
  std::string out = read_file(std::string(bbs.temp.path) + "/out");
  ASSERT_TRUE(WIFEXITED(status)) << out;
  EXPECT_EQ(WEXITSTATUS(status), 150) << out;
  EXPECT_TRUE(holds(out, "\nhistory.dat: why: a read-only file system: mount it read-write\n")) << out;
}

// Code 3, explained for each kind of data path: the first part that is missing and where it was
// sought; a data path without its final backslash names the file a run opens; a data directory
// the search finds above the current one is noted. MAIN and TREE stand for the main directory
// and the directory that holds it.
TEST_F(CheckReasons, EachKindOfDataPathSaysWhereItStops) {
  struct Case {
    const char* data_path;  // TREE stands for the tree's directory (a host path)
    int exit_code;
    const char* line;  // the first line that starts with its first 12 bytes
  } cases[] = {
      {"NODATA\\", 3, "data directory: `NODATA\\history.dat`: no NODATA (any case) in MAIN: code 3 (DOS ERROR, Path not found)"},
      {"TREE/RG/NONE/", 3, "data directory: `TREE/RG/NONE/history.dat`: no NONE (any case) in MAIN: code 3 (DOS ERROR, Path not found)"},
      {"C:\\RG\\NODATA\\", 3,
       "data directory: `C:\\RG\\NODATA\\history.dat`: no NODATA (any case) in MAIN: code 3 (DOS ERROR, Path not found)"},
      {"\\NOWHERE\\DATA\\", 3,
       "data directory: `\\NOWHERE\\DATA\\history.dat`: nowhere at or above MAIN holds its directories: code 3 (DOS "
       "ERROR, Path not found)"},
      {"C:\\RG\\DATA", 2, "note: the data path does not end in \\, so a run opens `DATAhistory.dat` and `DATAlaston.dat`"},
      {"C:\\RG\\DATA", 2, "history.dat: no DATAhistory.dat (any case) in MAIN: code 2 (DOS ERROR, File not found)"},
  };
  const std::string tree = std::string(bbs.temp.path);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data_path);
    std::string path = c.data_path;
    if (path.rfind("TREE", 0) == 0) path = tree + path.substr(4);
    write_file(bbs.main + "/RENEGADE.DAT", testing_support::system_record(path, 7));
    Checked r = check("torvane", bbs.main, bbs);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.output;
    std::string line = c.line;
    for (size_t at = line.find("MAIN"); at != std::string::npos; at = line.find("MAIN", at + 1))
      line.replace(at, 4, bbs.main);
    for (size_t at = line.find("TREE"); at != std::string::npos; at = line.find("TREE", at + 1))
      line.replace(at, 4, tree);
    EXPECT_TRUE(holds(r.output, "\n" + line + "\n")) << line << "\n" << r.output;
  }
  // Found above the current directory: a node's directory below the main one.
  write_file(bbs.main + "/RENEGADE.DAT", testing_support::system_record("C:\\RG\\DATA\\", 7));
  ASSERT_EQ(mkdir((bbs.main + "/NODE1").c_str(), 0755), 0);
  write_file(bbs.main + "/NODE1/RENEGADE.DAT", testing_support::system_record("C:\\RG\\DATA\\", 7));
  write_file(bbs.main + "/NODE1/TORVANE.CFG", "Sysop Sam\r\nNode 1\r\n");
  Checked node = check("torvane", bbs.main + "/NODE1", bbs);
  EXPECT_EQ(node.exit_code, 0) << node.output;
  EXPECT_TRUE(holds(node.output, "\nnote: the data directory lies outside the current directory\n")) << node.output;
  EXPECT_TRUE(holds(node.output, "\nverdict: a logon here would succeed (exit code 0)\n")) << node.output;
  Checked main = check("torvane", bbs.main, bbs);
  EXPECT_FALSE(holds(main.output, "note:")) << main.output;
}

}  // namespace

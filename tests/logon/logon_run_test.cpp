#include "logon/logon_run.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <csignal>

#include "console/console.h"
#include "console/device.h"
#include "logon/records.h"
#include "testkit/console_state.h"
#include "testkit/memory_device.h"
#include "testkit/memory_fs.h"
#include "testkit/portable.h"
#include "tests/support/bbs_fixture.h"
#include "tests/support/bbs_tree.h"
#include "tests/support/fault_fs.h"
#include "tests/support/run_capture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_host.h"

namespace {

using namespace testing_support;

bool file_exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// Gives the expected record as raw bytes, made by the same compose_last_caller that
// records_test.cpp checks byte for byte. The size is passed to the string because the record holds
// zero bytes, which would otherwise end it early.
std::string composed(const std::string& name, const std::string& location, uint16_t h, uint16_t m, uint16_t dow) {
  logon::LastCallerRecord r;
  logon::compose_last_caller(r, {name, location, h, m, dow, 0});
  return std::string(reinterpret_cast<const char*>(&r), sizeof r);
}

// The three BBS files of a run, as bytes.
struct RunFiles {
  std::string renegade, history, laston;
};

// A run with scripted keys on a Tuesday at 00:13:05, on the tree the fixture puts in place.
struct LogonRunCommon : ::testing::Test {
  console::MemoryConsole m;
  std::string renegade, history, laston;

  void keep(const BbsImages& first) {
    renegade = first.system;
    history = first.history;
    laston = first.laston;
    m.start = {2026, 12, 22, 0, 13, 5, 0, 0};  // a Tuesday
  }
  RunResult run(const std::string& keys) {
    m.keys = keys;
    return run_captured(m, logon::run_torvane);
  }
  std::string new_record() { return composed("The Sysop", "The Moon", 13, 5, 2); }
  void expect_alarm_tones() {
    ASSERT_EQ(m.tones.size(), 5u);
    const uint16_t freqs[] = {1100, 900, 800, 900, 1100};
    const uint64_t lengths[] = {100, 100, 50, 100, 100};
    uint64_t start = m.tones[0].start_ms;
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(m.tones[i].freq_hz, freqs[i]);
      EXPECT_EQ(m.tones[i].length_ms, lengths[i]);
      EXPECT_TRUE(m.tones[i].ended);
      EXPECT_EQ(m.tones[i].start_ms, start);  // one tone passes into the next
      start += lengths[i];
    }
    EXPECT_EQ(start - m.tones[0].start_ms, 450u);
  }
};

// On disk, in a BBS tree of its own.
struct LogonRun : LogonRunCommon, BbsTree {
  void SetUp() override {
    ASSERT_EQ(enter(), "");
    keep(put_all());
  }
  void TearDown() override { leave(); }
};

// In the in-memory file system, for what only the files' bytes decide: no operation reaches the
// host, and a file is known by its name alone.
struct LogonRunInMemory : LogonRunCommon {
  fuzzing::MemoryFs fs{};

  void SetUp() override {
    fuzzing::use_memory_fs(fs);
    const BbsImages first = bbs_images({});
    fuzzing::put_file(fs, "renegade.dat", first.system);
    fuzzing::put_file(fs, "torvane.cfg", first.setup);
    fuzzing::put_file(fs, "history.dat", first.history);
    fuzzing::put_file(fs, "laston.dat", first.laston);
    keep(first);
  }
  void TearDown() override { fuzzing::stop_memory_fs(); }
  // The file's bytes, or "(none)".
  std::string file(const char* name) const {
    const fuzzing::MemoryFile* f = fuzzing::find_file(fs, name);
    return f != nullptr ? f->bytes : "(none)";
  }
};

TEST_F(LogonRun, BannerAndFirstQuestion) {
  auto r = run("n");
  EXPECT_EQ(r.status, 0);
  // The text is 39 characters long, so the comparison also covers ten blanks behind it.
  EXPECT_EQ(screen_row(1).substr(0, 49), "TORVANE (v0.5\xE2) (10-05 Exp - 05-11 Exp)" + std::string(10, ' '));
  EXPECT_EQ(attribute_at(1, 1), 11);
  EXPECT_EQ(attribute_at(2, 1), 3);
  EXPECT_EQ(attribute_at(3, 1), 8);
  // Column comes first, then row, both counted from 1: "TORVANE (" fills columns 1 to 9, which
  // puts the v in column 10.
  EXPECT_EQ(attribute_at(10, 1), 13);  // "v0.5"
  EXPECT_EQ(screen_row(2).substr(0, 33), "(Renegade) Sysop Local Logon     ");
  EXPECT_EQ(attribute_at(2, 2), 9);
  // 1 + 68 + 2 + 9 = 80, so this checks the full row: plain hyphens at both ends of the line, and
  // the last nine columns left blank.
  EXPECT_EQ(screen_row(4), "-" + std::string(68, '\xC4') + "--" + std::string(9, ' '));
  EXPECT_EQ(attribute_at(1, 4), 8);
  // Question and prompt take 37 characters, so the answer begins in column 38. That is index 37 of
  // the row string, where the other tests look for "Yes " or "No ". The single key n is shown as
  // the whole word.
  EXPECT_EQ(screen_row(5).substr(0, 46), "Do you wish to logon localy? (y/n) : No       ");
  EXPECT_EQ(attribute_at(1, 5), 3);
  EXPECT_EQ(attribute_at(30, 5), 8);    // (
  EXPECT_EQ(attribute_at(31, 5), 14);   // y
  EXPECT_EQ(attribute_at(32, 5), 10);   // /
  EXPECT_EQ(attribute_at(38, 5), 5);    // "No" in the question's last colour
}

// Today's counter (the last of three days, at offset 90 + 21) goes up by one, and the system
// counter is set to 1 whatever it held; every other byte stays.
TEST_F(LogonRun, YesYesRecordsTheLogonAndCountsIt) {
  struct Case {
    const char* what;
    const char* keys;
    uint32_t system_counter;
    uint16_t day_counter;
    const char* counted;  // today's counter after the run, little-endian
  } cases[] = {
      {"41 counts to 42", "yy", 77, 41, "\x2A\x00"},
      {"65535 + 1 wraps to 0", "yY", 0xFFFFFFFF, 65535, "\x00\x00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every round rewrites all three files, since the run before it changed them; without that
    // laston.dat would already carry an extra record.
    write_file(main_dir + "/renegade.dat", renegade = system_record("DATA\\", c.system_counter));
    write_file(data_dir + "/history.dat", history = history_file(3, c.day_counter));
    write_file(data_dir + "/laston.dat", laston);
    m = console::MemoryConsole{};
    m.start = {2026, 12, 22, 0, 13, 5, 0, 0};
    auto r = run(c.keys);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.message, "");
    // The new record goes in front and the old ones follow in their order, none dropped.
    EXPECT_EQ(read_file(data_dir + "/laston.dat"), new_record() + laston);
    std::string expected_history = history;
    // Records of history.dat are 45 bytes, so the third starts at 90. The length 2 is given
    // because counted may hold zero bytes: "\x00\x00" taken as a plain C string would be empty,
    // and the replace would shorten the file.
    expected_history.replace(90 + 21, 2, std::string(c.counted, 2));
    EXPECT_EQ(read_file(data_dir + "/history.dat"), expected_history);
    std::string expected_renegade = renegade;
    expected_renegade.replace(5902, 4, std::string("\x01\0\0\0", 4));
    EXPECT_EQ(read_file(main_dir + "/renegade.dat"), expected_renegade);
    EXPECT_EQ(screen_row(6).substr(0, 37), "Do you wish to update files? (y/n) : ");
    EXPECT_EQ(screen_row(6).substr(37, 4), "Yes ");
    EXPECT_EQ(console::cursor_row(), 7);
    EXPECT_TRUE(m.tones.empty());
    EXPECT_TRUE(m.pauses_ms.empty());
    EXPECT_FALSE(file_exists(main_dir + "/ERROR.LOG"));
  }
}

// The last-caller record depends on the first answer alone, so it is in laston.dat although the
// second answer is no. Only the two counters are left out, and exit code 1 reports that.
TEST_F(LogonRun, YesNoLeavesTheOtherFilesAlone) {
  auto r = run("yn");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(read_file(data_dir + "/laston.dat"), new_record() + laston);
  EXPECT_EQ(read_file(data_dir + "/history.dat"), history);
  EXPECT_EQ(read_file(main_dir + "/renegade.dat"), renegade);
  expect_alarm_tones();
  EXPECT_EQ(screen_row(6).substr(37, 3), "No ");
  EXPECT_EQ(screen_row(7), std::string(80, ' '));
  EXPECT_EQ(screen_row(8).substr(0, 22), "     No Changes made. ");
  EXPECT_EQ(attribute_at(6, 8), 5);
  EXPECT_EQ(console::cursor_row(), 9);
  // the alarm, then the exit handler's pause after exit code 1
  EXPECT_EQ(m.pauses_ms, (std::vector<uint64_t>{100, 100, 50, 100, 100, 1000}));
}

// With renegade.dat gone, a run that tried to open it would end with an error code, so the 0 shows
// that a first answer of no is settled before that point.
TEST_F(LogonRun, NoOpensNoBbsFile) {
  unlink((main_dir + "/renegade.dat").c_str());
  chmod(data_dir.c_str(), 0);
  auto r = run("N");
  // The rights return before the checks, which read laston.dat, and before TearDown, which has to
  // empty the directory.
  chmod(data_dir.c_str(), 0755);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(read_file(data_dir + "/laston.dat"), laston);
  // The second question was never drawn, so its row is blank and the message stands on row 7, one
  // higher than after yes and no.
  EXPECT_EQ(screen_row(6), std::string(80, ' '));
  EXPECT_EQ(screen_row(7).substr(0, 22), "     No Changes made. ");
  EXPECT_EQ(attribute_at(6, 7), 0x84);  // blinking red
  expect_alarm_tones();
  EXPECT_EQ(m.pauses_ms.size(), 5u);  // no pause after exit code 0
}

TEST_F(LogonRun, OtherKeysAreIgnoredWithoutEcho) {
  // The length 6 covers x, q, Enter, byte 3, a space and 7. Byte 3 is Ctrl-C, which arrives here
  // as an ordinary key and does not end the run. Exit code 1 shows that Y and n were then taken as
  // the two answers.
  auto r = run(std::string("xq\r\x03 7", 6) + "Yn");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(screen_row(5).substr(37, 4), "Yes ");
  // Five tones are the closing alarm alone: a wrong key makes no sound of its own.
  EXPECT_EQ(m.tones.size(), 5u);
}

TEST_F(LogonRun, ExtendedKeyWhoseScanCodeIsALetterAnswers) {
  // The literal is split because "\x1b2n" would read 1b2 as a single hex number. The 0 is ignored
  // like any other key, then 0x79 is accepted as yes, and the n answers the second question.
  auto r = run("\x1b" "2n");  // Alt-2 gives 0 then scan code 0x79, a 'y'
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(screen_row(5).substr(37, 4), "Yes ");
}

// The setup file is read before the first question, so neither y is ever used.
TEST_F(LogonRun, MissingSetupFileEndsWithCode2BeforeTheScreenIsCleared) {
  unlink((main_dir + "/torvane.cfg").c_str());
  auto r = run("yy");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.message, "");
  std::string log = read_file(main_dir + "/ERROR.LOG");
  EXPECT_NE(log.find("Exitcode = 2\r\n"), std::string::npos);
  // the dump shows the blank screen: nothing had been written yet
  std::string blank_dump;
  for (int i = 0; i < 23; ++i) blank_dump += std::string(80, ' ') + "\r\n";
  EXPECT_NE(log.find(blank_dump), std::string::npos);
  EXPECT_EQ(read_file(data_dir + "/laston.dat"), laston);
}

// Reading /dev/null works and gives an empty text, so unlike a missing file it passes the first
// read and the question appears. The check for an ordinary file comes only after the yes; it
// fails, and the run stops with exit code 1 before any BBS file is changed.
TEST_F(LogonRun, SetupFileThatIsNoOrdinaryFileGivesTheFatalMessage) {
  if (!testing_support::posix_host)
    GTEST_SKIP() << "links /dev/null in the setup file's place (Windows has no /dev/null, and links need a privilege)";
  unlink((main_dir + "/torvane.cfg").c_str());
  std::error_code linked;
  std::filesystem::create_symlink("/dev/null", main_dir + "/torvane.cfg", linked);
  ASSERT_FALSE(linked);
  auto r = run("y");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(screen_row(5).substr(37, 4), "Yes ");
  EXPECT_EQ(screen_row(6), std::string(80, ' '));
  EXPECT_EQ(screen_row(7).substr(0, 32), " Error : TORVANE.CFG not found. ");
  EXPECT_EQ(attribute_at(2, 7), 5);
  // The final 1000 is the exit handler's pause after exit code 1, as in the yes and no run.
  EXPECT_EQ(m.pauses_ms, (std::vector<uint64_t>{100, 1000}));
  EXPECT_EQ(read_file(data_dir + "/laston.dat"), laston);
  EXPECT_EQ(read_file(data_dir + "/history.dat"), history);
}

TEST_F(LogonRunInMemory, SetupFileLines) {
  struct Case { const char* what; std::string cfg; std::string name; std::string location; } cases[] = {
      {"one line only", "Sysop Sam\r\n", "Sysop Sam", ""},
      {"no line end at all", "Sysop Sam", "Sysop Sam", ""},
      {"LF-only line ends", "Sam\nHome\n", "Sam", "Home"},
      {"mixed line ends", "Sam\r\nHome\nThird\r\n", "Sam", "Home"},
      {"byte 26 ends the text", "Sam\r\nHo\x1Ame\r\n", "Sam", "Ho"},
      {"a line over 255 characters", std::string(300, 'S') + "\r\nHome\r\n", std::string(36, 'S'), "Home"},
      {"empty file", "", "", ""},
      {"third line not read", "A\r\nB\r\nC\r\n", "A", "B"},
  };
  for (const auto& c : cases) {
    fuzzing::put_file(fs, "torvane.cfg", c.cfg);
    fuzzing::put_file(fs, "laston.dat", laston);
    m = console::MemoryConsole{};
    m.start = {2026, 12, 22, 0, 0, 7, 0, 0};
    auto r = run("yn");
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(file("laston.dat").substr(0, 92), composed(c.name, c.location, 0, 7, 2)) << c.what;
  }
}

// A file one byte short of a record fails with 100 before anything is written.
TEST_F(LogonRun, AShortRecordFileFailsWith100BeforeAnyWrite) {
  // Both sizes are one byte under a record: 45 - 1 = 44 and 9471 - 1 = 9470.
  struct Case { const char* what; std::string RunFiles::*file; size_t size; } cases[] = {
      {"history.dat without a record", &RunFiles::history, 44},
      {"renegade.dat a byte short", &RunFiles::renegade, 9470},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunFiles before{renegade, history, laston};
    // Each round starts from whole files and cuts just the chosen one, so the code 100 can come
    // from no other. That laston.dat is unchanged shows both records are read before the
    // last-caller record is written.
    before.*c.file = (before.*c.file).substr(0, c.size);
    write_file(main_dir + "/renegade.dat", before.renegade);
    write_file(data_dir + "/history.dat", before.history);
    write_file(data_dir + "/laston.dat", before.laston);
    auto r = run("yy");
    EXPECT_EQ(r.status, 100);
    EXPECT_EQ(read_file(main_dir + "/renegade.dat"), before.renegade);
    EXPECT_EQ(read_file(data_dir + "/history.dat"), before.history);
    EXPECT_EQ(read_file(data_dir + "/laston.dat"), before.laston);
  }
}

// Only the first 9471 bytes belong to the record the run uses. The second record has to survive,
// which rules out rewriting the file from that record alone.
TEST_F(LogonRun, LongerRenegadeDatIsWrittenBackAtRecord0) {
  std::string second = system_record("OTHER\\", 5);
  write_file(main_dir + "/renegade.dat", renegade + second);
  auto r = run("yy");
  EXPECT_EQ(r.status, 0);
  std::string after = read_file(main_dir + "/renegade.dat");
  EXPECT_EQ(after.substr(9471), second);
  EXPECT_EQ(le32(after, 5902), 1u);
}

// The data path is joined with the file's name as it is, and kept to the 255 characters a name
// holds. A run that finds its files writes to them alone; one that cannot changes nothing.
struct DataPathCase {
  const char* name;
  std::string data_path;
  std::string opens;  // where the run's files are, "" for nowhere: this + "history.dat" under RG
  int status;
};

void PrintTo(const DataPathCase& c, std::ostream* out) { *out << c.name; }

struct LogonDataPath : LogonRun, ::testing::WithParamInterface<DataPathCase> {};

TEST_P(LogonDataPath, OpensTheNameItJoins) {
  const DataPathCase& c = GetParam();
  const std::string opens = main_dir + "/" + c.opens;
  if (!c.opens.empty()) {
    if (opens.back() == '/') runtime::make_directory(opens.c_str());
    write_file(opens + "history.dat", history);
    write_file(opens + "laston.dat", laston_file(1));
  }
  write_file(main_dir + "/renegade.dat", renegade = system_record(c.data_path, 3));
  auto r = run("yy");
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(read_file(data_dir + "/laston.dat"), laston);
  EXPECT_EQ(file_exists(main_dir + "/ERROR.LOG"), c.status != 0);
  if (c.status == 0) {
    EXPECT_EQ(read_file(opens + "laston.dat"), new_record() + laston_file(1));
    EXPECT_EQ(le32(read_file(main_dir + "/renegade.dat"), 5902), 1u);
  } else {
    EXPECT_EQ(read_file(main_dir + "/renegade.dat"), renegade);
  }
}

INSTANTIATE_TEST_SUITE_P(
    DataPaths, LogonDataPath,
    ::testing::Values(
        DataPathCase{"WithoutTrailingSeparatorIsJoinedAsItIs", "DATA", "DATA", 0},
        DataPathCase{"LongerThanANameAllowsIsAPathNotFound", std::string(250, 'D'), "", 3},
        // Its join with "history.dat" is exactly 255 characters: the name fills its buffer and its
        // terminator must not land past it (the sanitizer build would report it).
        DataPathCase{"FillingAll255CharactersOfTheName", std::string(255 - 11, 'D'), "", 2},
        // A name cut at 79 characters would name another file (here none: the run would end with 2).
        DataPathCase{"OverSeventyNineCharactersIsOpenedWhole", std::string(100, 'D') + "\\",
                     std::string(100, 'D') + "/", 0}),
    [](const ::testing::TestParamInfo<DataPathCase>& i) { return std::string(i.param.name); });

// While the second question waits, the BBS (or another run) changes both records. The counts
// are made on what the files hold at the moment of writing, and nothing of those changes is lost.
TEST_F(LogonRun, ChangesMadeWhileTheSecondQuestionWaitsAreKept) {
  std::string changed_history = history, changed_renegade = renegade;
  changed_history[90] = 'X';                      // a byte of today's record
  changed_history.replace(90 + 21, 2, "\x2C\x01");  // today's count went to 300 meanwhile
  changed_history[3] = 'Y';                       // an earlier day
  changed_renegade[200] = 'Z';
  // The 9 stands for a change to the system counter that is not kept as a count: the run still
  // stores 1.
  changed_renegade.replace(5902, 4, std::string("\x09\0\0\0", 4));
  fault_fs_start();
  // The change lands just before history.dat's lock is requested, the last moment at which another
  // program could still write. A run that wrote back records read earlier would store 42, from the
  // old 41, and lose the X.
  fault_fs_before(FsOp::lock, "history.dat", [&] {
    write_file(data_dir + "/history.dat", changed_history);
    write_file(main_dir + "/renegade.dat", changed_renegade);
  });
  auto r = run("yy");
  fault_fs_stop();
  EXPECT_EQ(r.status, 0);
  std::string expected_history = changed_history;
  expected_history.replace(90 + 21, 2, "\x2D\x01");  // 301
  EXPECT_EQ(read_file(data_dir + "/history.dat"), expected_history);
  std::string expected_renegade = changed_renegade;
  expected_renegade.replace(5902, 4, std::string("\x01\0\0\0", 4));
  EXPECT_EQ(read_file(main_dir + "/renegade.dat"), expected_renegade);
  EXPECT_EQ(read_file(data_dir + "/laston.dat"), new_record() + laston);
}

// A break request while the report of a failed run is being written or drawn: the report and the
// panel are finished, and the run ends with the error's own code and no standard message.
TEST_F(LogonRun, ABreakDuringTheReportIsAbsorbed) {
  struct Case { const char* what; FsOp op; int sig; } cases[] = {
      {"SIGTERM as ERROR.LOG opens", FsOp::open, SIGTERM},
      {"SIGINT at the first report line", FsOp::write, SIGINT},
      {"a hang-up at the log's close, as the panel is drawn", FsOp::close, runtime::hangup_signal},
  };
  for (const Case& c : cases) {
    unlink((main_dir + "/ERROR.LOG").c_str());
    // The missing history.dat is what makes the run fail, with code 2; it is written again at the
    // end of the round. ERROR.LOG is removed too, so its opening and its contents belong to this
    // round.
    unlink((data_dir + "/history.dat").c_str());
    m = console::MemoryConsole{};
    fault_fs_start();
    bool sent = false;
    fault_fs_before(c.op, "ERROR.LOG", [&] {
      console::signal_pending = c.sig;
      sent = true;
    });
    auto r = run("yy");
    fault_fs_stop();
    // Without this check a hook that never fired would let the remaining checks pass while testing
    // nothing.
    ASSERT_TRUE(sent) << c.what << ": the report never reached that step";
    EXPECT_EQ(r.status, 2) << c.what;
    EXPECT_EQ(r.message, "") << c.what;
    // row_of gives 0 for a text that is nowhere on the screen, so this line asks for the panel and
    // the next one for no ^C.
    EXPECT_NE(row_of("Runtime error"), 0) << c.what;
    EXPECT_EQ(row_of("^C"), 0) << c.what;
    std::string log = read_file(main_dir + "/ERROR.LOG");
    ASSERT_GE(log.size(), 82u) << c.what;
    // The last 82 bytes are the closing rule, 80 hyphens and CR LF: its presence shows the report
    // was written to its end in spite of the signal.
    EXPECT_EQ(log.substr(log.size() - 82), std::string(80, '-') + "\r\n") << c.what;
    EXPECT_NE(log.find("Exitcode = 2\r\n"), std::string::npos) << c.what;
    write_file(data_dir + "/history.dat", history);
  }
}

TEST_F(LogonRun, UpperCaseFilesUnderADosDataPath) {
  for (BbsFile f : {BbsFile::system, BbsFile::setup, BbsFile::history, BbsFile::laston}) remove(f);
  names = NameCase::dos;
  renegade = put_all({.data_path = "C:\\RG\\DATA\\", .system_counter = 9}).system;
  auto r = run("yy");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(read_file(data_dir + "/LASTON.DAT"), new_record() + laston);
  EXPECT_EQ(le16(read_file(data_dir + "/HISTORY.DAT"), 90 + 21), 42);
  EXPECT_EQ(le32(read_file(main_dir + "/RENEGADE.DAT"), 5902), 1u);
  EXPECT_EQ(entries_named(data_dir, "laston.dat"), std::vector<std::string>{"LASTON.DAT"});
  EXPECT_EQ(entries_named(main_dir, "renegade.dat"), std::vector<std::string>{"RENEGADE.DAT"});
}

TEST_F(LogonRunInMemory, LastCallerFilesOfAnySize) {
  for (int n : {0, 1, 2, 255, 256, 257, 300}) {
    fuzzing::put_file(fs, "laston.dat", laston_file(n));
    m = console::MemoryConsole{};
    m.start = {2026, 12, 22, 0, 13, 5, 0, 0};
    auto r = run("yn");
    EXPECT_EQ(r.status, 1) << n;
    EXPECT_EQ(file("laston.dat"), new_record() + laston_file(n)) << n;
  }
}

}  // namespace

namespace {

// A setup file with no line end in sight (a device that never ends one, in small): a signal while
// it is read ends the run at the next read of it, with 255, before anything is drawn or written.
TEST_F(LogonRun, ASignalEndsTheReadOfTheSetupFile) {
  struct Case { const char* what; int sig; bool shows_break; } cases[] = {
      {"SIGTERM", SIGTERM, false},
      {"SIGINT", SIGINT, true},
      {"a hang-up", runtime::hangup_signal, false},
  };
  // With 100000 characters and no line end the reader keeps asking for more, which gives the
  // signal a next read to stop.
  write_file(main_dir + "/torvane.cfg", std::string(100000, 'x'));
  for (const Case& c : cases) {
    m = console::MemoryConsole{};
    fault_fs_start();
    fault_fs_before(FsOp::read, "torvane.cfg", [&] { console::signal_pending = c.sig; });
    auto r = run("yy");
    int setup_reads = 0;
    for (const FsEvent& e : fs_events())
      if (e.op == FsOp::read && names_file(e.path, "torvane.cfg")) ++setup_reads;
    fault_fs_stop();
    EXPECT_EQ(r.status, 255) << c.what;
    EXPECT_EQ(r.message, "") << c.what;
    // The signal is set just before the first read, which still takes place; the second one must
    // not.
    EXPECT_EQ(setup_reads, 1) << c.what << ": the read went on after the signal";
    // Only SIGINT leaves a ^C, on row 1; for the other two signals the comparison has to be false.
    EXPECT_EQ(row_of("^C") == 1, c.shows_break) << c.what;
    EXPECT_EQ(row_of("TORVANE"), 0) << c.what << ": the banner was drawn";
    EXPECT_EQ(read_file(data_dir + "/laston.dat"), laston) << c.what;
  }
}

}  // namespace

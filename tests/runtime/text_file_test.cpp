/*
 * Runs the text file layer against real files in a scratch directory: how bytes are cut into
 * lines, how long a line may run, what appending does to an old end mark, and which code a failed
 * or misplaced call leaves. A test takes a TextFile through assign, an opening call (reset, append
 * or create_or_append), reads or writes, and close. The calls return no status; they leave a code
 * shared by them all, which io_result hands over and clears. While a code is pending further calls
 * do nothing, so a test takes it before it goes on.
 */
#include "runtime/text_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/io_codes.h"
#include "tests/support/bbs_tree.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_host.h"

namespace {

// The bound a run's open of its log waits for the lock.
runtime::Deadline lock_bound() { return runtime::deadline_after(runtime::lock_wait_ms); }

struct TextFiles : testing_support::ScratchFilesTest {
  void SetUp() override {
    ScratchFilesTest::SetUp();
    // The pending code belongs to no one file, so one left by an earlier test would turn the first
    // calls of this one into no-ops.
    runtime::clear_io_error();
  }

  // Reads exactly count lines and never asks for the end of the file. A read past the end gives an
  // empty line and code 0, so a case proves that its text has ended by expecting one more line, an
  // empty one.
  std::vector<std::string> read_lines(const std::string& bytes, int count) {
    write_file(path("in.txt"), bytes);
    runtime::TextFile f{};
    runtime::assign(f, path("in.txt").c_str());
    runtime::reset(f);
    EXPECT_EQ(runtime::io_result(), 0);
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i) {
      runtime::Text line{};
      runtime::read_line(f, line);
      EXPECT_EQ(runtime::io_result(), 0);
      lines.emplace_back(line.view());
    }
    runtime::close(f);
    EXPECT_EQ(runtime::io_result(), 0);
    return lines;
  }
};

TEST_F(TextFiles, LineReadingRules) {
  // The length of lines is also the number of reads. CR takes a directly following LF with it, and
  // nothing else pairs: "a\r\r\nb" is CR, then CR LF, so "a", "", "b"; in "a\n\rb" the LF and the
  // CR each end a line, with the same result. After byte 26 each further read stays empty, even
  // with "Here" still behind it.
  struct Case { const char* what; std::string bytes; std::vector<std::string> lines; } cases[] = {
      {"CR LF ends lines", "Sysop\r\nHere\r\n", {"Sysop", "Here", ""}},
      {"last line without a line end", "Sysop\r\nHere", {"Sysop", "Here", ""}},
      {"a lone CR ends a line", "a\rb\r\n", {"a", "b", ""}},
      {"a lone LF ends a line too", "a\nb\r\nc", {"a", "b", "c"}},
      {"LF-only file, as an editor here writes it", "one\ntwo\n", {"one", "two", ""}},
      {"LF CR is two line ends", "a\n\rb", {"a", "", "b"}},
      {"CR CR LF is an empty line between", "a\r\r\nb", {"a", "", "b"}},
      {"byte 26 ends the text mid-line", "Sy\x1Asop\r\nHere\r\n", {"Sy", "", ""}},
      {"byte 26 at a line start", "Sysop\r\n\x1AHere", {"Sysop", "", ""}},
      {"empty file", "", {"", ""}},
      {"CR at the very end", "a\r", {"a", ""}},
      {"blank lines", "\r\n\r\nx", {"", "", "x"}},
      {"control and high bytes pass", std::string("\x01\xE1\xC4\t", 4) + "\r\n", {std::string("\x01\xE1\xC4\t", 4)}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_lines(c.bytes, static_cast<int>(c.lines.size())), c.lines) << c.what;
  }
}

TEST_F(TextFiles, LongLinesKeepTheir255FirstCharacters) {
  std::string long_line;
  // A running alphabet rather than one letter, so that a kept part starting at the wrong place
  // would differ.
  for (int i = 0; i < 300; ++i) long_line += static_cast<char>('A' + i % 26);
  auto lines = read_lines(long_line + "\r\nnext\r\n", 2);
  EXPECT_EQ(lines[0], long_line.substr(0, 255));
  // The 45 characters past 255 are dropped; they must not turn up as the start of the next line.
  EXPECT_EQ(lines[1], "next");
}

// A line is read for line_bound bytes at most: one that runs on past that ends the text there, as
// a byte 26 does; one that ends just within it is read as any other.
TEST_F(TextFiles, ALineEndsTheTextAtTheBound) {
  const std::string within(runtime::line_bound, 'w');
  const std::string past(runtime::line_bound + 1, 'p');
  // Both long lines come back cut to 255 characters, so the second read tells them apart: after
  // line_bound bytes the line end is still found and "next" follows, after one byte more the text
  // is over and the read gives "".
  struct Case { const char* what; std::string bytes; std::vector<std::string> lines; } cases[] = {
      {"a line of line_bound bytes, then its end", within + "\r\nnext\r\n", {within.substr(0, 255), "next"}},
      {"a line one byte longer", past + "\r\nnext\r\n", {past.substr(0, 255), ""}},
      {"zeros without end", std::string(3 * runtime::line_bound, '\0'), {std::string(255, '\0'), ""}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_lines(c.bytes, static_cast<int>(c.lines.size())), c.lines) << c.what;
  }
  // Done by hand this time, because read_lines keeps its TextFile to itself and the state after
  // the read is what counts here.
  write_file(path("in.txt"), past);
  runtime::TextFile f{};
  runtime::assign(f, path("in.txt").c_str());
  runtime::reset(f);
  runtime::Text line{};
  runtime::read_line(f, line);
  EXPECT_TRUE(f.at_bound);
  EXPECT_LE(f.file_offset, runtime::line_bound + static_cast<int64_t>(sizeof f.buffer));
  runtime::close(f);
  EXPECT_EQ(runtime::io_result(), 0);
}

TEST_F(TextFiles, LinesAcrossTheBufferEdge) {
  // CR at the end of one buffer fill and LF at the start of the next belong together.
  std::string first(511, 'x');
  // The 511 letters put CR at offset 511 and LF at offset 512. An LF taken for a line end of its
  // own would make the second line empty and push "second" to the third.
  auto lines = read_lines(first + "\r\n" + "second\r\n", 3);
  EXPECT_EQ(lines[0], first.substr(0, 255));
  EXPECT_EQ(lines[1], "second");
  EXPECT_EQ(lines[2], "");
}

TEST_F(TextFiles, WriteAndAppend) {
  runtime::TextFile f{};
  runtime::assign(f, path("LOG").c_str());
  runtime::create_or_append(f, lock_bound());
  runtime::write_text(f, "one");
  runtime::write_line_end(f);
  runtime::close(f);
  ASSERT_EQ(runtime::io_result(), 0);
  // There is no second assign: the name stays with f after close, so the same variable can be
  // opened again.
  runtime::append(f, lock_bound());
  runtime::write_text(f, "two");
  runtime::write_line_end(f);
  runtime::close(f);
  ASSERT_EQ(runtime::io_result(), 0);
  EXPECT_EQ(read_file(path("LOG")), "one\r\ntwo\r\n");
}

TEST_F(TextFiles, AppendCutsAtTheFirstEofMarkInTheLast128Bytes) {
  // In the third case the file has 200 + 1 + 127 = 328 bytes, so the last 128 start at offset 200,
  // right on the mark, and the cut leaves 200. In the fourth it has 129 bytes, the search starts
  // at offset 1, and the mark at offset 0 is missed. The second case shows that the first of two
  // marks decides, so the junk goes too.
  struct Case { std::string before; std::string after; } cases[] = {
      {"old\r\n\x1A", "old\r\nnew"},
      {"old\r\n\x1A\x1A junk", "old\r\nnew"},
      {std::string(200, 'a') + "\x1A" + std::string(127, 'b'), std::string(200, 'a') + "new"},
      // a mark further back than 128 bytes from the end stays
      {"\x1A" + std::string(128, 'c'), "\x1A" + std::string(128, 'c') + "new"},
  };
  for (const auto& c : cases) {
    write_file(path("LOG"), c.before);
    runtime::TextFile f{};
    runtime::assign(f, path("LOG").c_str());
    runtime::append(f, lock_bound());
    runtime::write_text(f, "new");
    runtime::close(f);
    ASSERT_EQ(runtime::io_result(), 0);
    EXPECT_EQ(read_file(path("LOG")), c.after);
  }
}

TEST_F(TextFiles, ErrorCodes) {
  runtime::TextFile f{};
  runtime::assign(f, path("missing.txt").c_str());
  runtime::reset(f);
  EXPECT_EQ(runtime::io_result(), runtime::io_file_not_found);
  // The failed reset left f assigned but not open, so a write and a close each get their own code.
  runtime::write_text(f, "x");
  EXPECT_EQ(runtime::io_result(), runtime::io_not_open_for_output);
  runtime::close(f);
  EXPECT_EQ(runtime::io_result(), runtime::io_not_open);

  write_file(path("in.txt"), "abc\r\n");
  runtime::assign(f, path("in.txt").c_str());
  runtime::reset(f);
  ASSERT_EQ(runtime::io_result(), 0);
  // Open for reading only: a write gives the same code as on a file that is not open at all.
  runtime::write_text(f, "x");
  EXPECT_EQ(runtime::io_result(), runtime::io_not_open_for_output);
  runtime::close(f);
  // The result of this close is not looked at, so a code it left must not block the next part.
  runtime::clear_io_error();

  runtime::assign(f, path("out.txt").c_str());
  runtime::create_or_append(f, lock_bound());
  runtime::Text line{};
  runtime::read_line(f, line);
  EXPECT_EQ(runtime::io_result(), runtime::io_not_open_for_input);
  runtime::close(f);

  runtime::assign(f, "");
  runtime::reset(f);
  EXPECT_EQ(runtime::io_result(), runtime::io_not_assigned);
}

TEST_F(TextFiles, NothingHappensWhileACodeIsPending) {
  runtime::TextFile f{};
  runtime::assign(f, path("out.txt").c_str());
  runtime::create_or_append(f, lock_bound());
  ASSERT_EQ(runtime::io_result(), 0);
  // Plays an earlier failure that nobody has asked about yet.
  runtime::set_io_error(101);
  runtime::write_text(f, "lost");
  EXPECT_EQ(runtime::io_result(), 101);
  // io_result has just cleared the code, so this close does its work; the empty file then shows
  // that the text was dropped and not merely held back.
  runtime::close(f);
  EXPECT_EQ(runtime::io_result(), 0);
  EXPECT_EQ(read_file(path("out.txt")), "");
}

TEST_F(TextFiles, FullDiskGives101) {
  // The text is empty when the host has such a device, and otherwise gives the reason for the
  // skip.
  if (*testing_support::full_device_lack()) GTEST_SKIP() << testing_support::full_device_lack();
  runtime::TextFile f{};
  runtime::assign(f, "/dev/full");
  runtime::append(f, lock_bound());
  ASSERT_EQ(runtime::io_result(), 0);
  runtime::write_text(f, "report");
  // Opening the device works; the failure shows once the text is forced out.
  runtime::flush(f);
  EXPECT_EQ(runtime::io_result(), runtime::io_disk_write_error);
  runtime::close(f);
}

}  // namespace

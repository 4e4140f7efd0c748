// The lines of --check as the writer hands them on: whole, one call a line, code page 437 bytes as
// the screen's glyphs in UTF-8 (or as themselves for a PC-ANSI terminal), the tools' own words and
// host paths as they are.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "errors/diagnosis/check_report.h"
#include "console/cp437.h"

namespace {

std::vector<std::string> lines_out;
bool output_fails = false;
console::OutputEncoding lines_encoding = console::encoding_utf8;

bool capture(const char* bytes, size_t n) {
  lines_out.emplace_back(bytes, n);
  return !output_fails;
}

console::OutputEncoding chosen_encoding() { return lines_encoding; }

class CheckReport : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = console::report_output;
    saved_encoding_ = console::report_encoding;
    console::report_output = capture;
    console::report_encoding = chosen_encoding;
    lines_encoding = console::encoding_utf8;
    lines_out.clear();
    output_fails = false;
  }
  void TearDown() override {
    console::report_output = saved_;
    console::report_encoding = saved_encoding_;
  }
  // What a line of start, then bytes as CP437, then the tool's own text after, hands on in its
  // one call; else how many calls there were.
  static std::string line_of(const char* start, const std::string& cp437, const char* after = "") {
    lines_out.clear();
    console::ReportLine line;
    console::report_start(line, start);
    console::report_add_cp437(line, reinterpret_cast<const uint8_t*>(cp437.data()), cp437.size());
    console::report_add(line, after);
    console::report_finish(line);
    return lines_out.size() == 1 ? lines_out[0] : std::to_string(lines_out.size()) + " calls";
  }
  bool (*saved_)(const char*, size_t) = nullptr;
  console::OutputEncoding (*saved_encoding_)() = nullptr;
};

TEST_F(CheckReport, Cp437BytesComeOutAsTheScreensGlyphsInUtf8) {
  struct Case {
    const char* bytes;
    const char* utf8;
  };
  static const Case cases[] = {
      {"J\xE1rgen \x8E", "J\xC3\x9Frgen \xC3\x84"},        // ß, Ä: two bytes each
      {"\xC9\xCD\xBB", "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97"},  // ╔═╗: three each
      {"|09Plain", "|09Plain"},                             // colour codes kept
      {"\x01\x0A\x0D", "\xE2\x98\xBA\xE2\x97\x99\xE2\x99\xAA"},  // ☺◙♪: no control byte passes
  };
  for (const Case& c : cases) {
    // After it a host path, UTF-8 already.
    EXPECT_EQ(line_of("sysop name: ", c.bytes, " in C:\\RG\xC3\x84\\"),
              std::string("sysop name: ") + c.utf8 + " in C:\\RG\xC3\x84\\\n")
        << c.bytes;
  }
}

// For a PC-ANSI terminal the BBS's names go out as their CP437 bytes, controls as look-alikes.
TEST_F(CheckReport, Cp437BytesStayCp437ForAPcAnsiTerminal) {
  struct Case {
    const char* bytes;
    const char* sent;
  };
  static const Case cases[] = {
      {"J\xE1rgen \x8E", "J\xE1rgen \x8E"},
      {"\xC9\xCD\xBB", "\xC9\xCD\xBB"},
      {"|09Plain", "|09Plain"},
      {"\x01\x0A\x1B[2J", "o\xDB<[2J"},  // no control byte passes, ESC least of all
  };
  lines_encoding = console::encoding_cp437;
  for (const Case& c : cases) {
    EXPECT_EQ(line_of("sysop name: ", c.bytes), std::string("sysop name: ") + c.sent + "\n") << c.bytes;
  }
}

// A host path beside a BBS name: its UTF-8 passes in a UTF-8 line, but in a CP437 line its bytes
// above 0x7F (no CP437 text) are escaped, while the name's CP437 bytes stay.
TEST_F(CheckReport, HostBytesAboveAsciiAreEscapedInACp437Line) {
  const uint8_t name[] = {'S', 0x8E, 'M'};  // SÄM in CP437
  struct Case {
    console::OutputEncoding encoding;
    const char* line;
  };
  static const Case cases[] = {
      {console::encoding_utf8, "S\xC3\x84M in /srv/b\xC3\xA4r\\033\n"},
      {console::encoding_cp437, "S\x8EM in /srv/b\\303\\244r\\033\n"},
  };
  for (const Case& c : cases) {
    lines_out.clear();
    lines_encoding = c.encoding;
    console::ReportLine line;
    console::report_start(line, "");
    console::report_add_cp437(line, name, sizeof name);
    console::report_add(line, " in ");
    console::report_add_host(line, "/srv/b\xC3\xA4r\x1B");
    console::report_finish(line);
    ASSERT_EQ(lines_out.size(), 1u);
    EXPECT_EQ(lines_out[0], c.line) << "encoding " << int(c.encoding);
  }
}

TEST_F(CheckReport, EveryByteIsItsGlyph) {
  for (int b = 0; b < 256; ++b) {
    const uint8_t byte = static_cast<uint8_t>(b);
    char glyph[4];
    int n = console::cp437_utf8(byte, glyph);
    EXPECT_EQ(line_of("", std::string(1, static_cast<char>(byte))), std::string(glyph, static_cast<size_t>(n)) + "\n")
        << "byte " << b;
  }
}

TEST_F(CheckReport, AFailedLineIsReported) {
  console::ReportLine line;
  console::report_start(line, "first");
  console::report_finish(line);
  EXPECT_TRUE(console::report_written());
  output_fails = true;
  console::report_start(line, "second");
  console::report_finish(line);
  output_fails = false;
  console::report_start(line, "third");
  console::report_finish(line);
  EXPECT_EQ(lines_out.size(), 3u);
  EXPECT_FALSE(console::report_written()) << "a lost line went unsaid";
}

}  // namespace

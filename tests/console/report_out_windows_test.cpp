// The console form of a --check line: the UTF-8 the writer makes, as the UTF-16 text WriteConsoleW
// is given, whatever the console's output code page. Writing to a console is driven under wine by
// the runs of the real programs.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "errors/diagnosis/check_report.h"
#include "console/cp437.h"
#include "console/report_out_windows.h"

namespace {

std::wstring console_text(const std::string& utf8, size_t room = console::report_wide_room) {
  std::wstring out(room, L'\0');
  int n = console::report_console_text(utf8.data(), utf8.size(), out.data(), room);
  if (n < 0) return L"(does not fit)";
  out.resize(static_cast<size_t>(n));
  return out;
}

std::string last_line;
bool capture(const char* bytes, size_t n) {
  last_line.assign(bytes, n);
  return true;
}

TEST(ReportConsoleText, Utf8AsUtf16AndLineEndsAsCrLf) {
  struct Case {
    const char* utf8;
    const wchar_t* wide;
  };
  static const Case cases[] = {
      {"sysop name: \"J\xC3\x9Frgen \xC3\x84\"\n", L"sysop name: \"J\u00DFrgen \u00C4\"\r\n"},
      {"\xE2\x95\x94\xE2\x95\x90\n", L"\u2554\u2550\r\n"},
      {"a\nb\n", L"a\r\nb\r\n"},
      {"\n", L"\r\n"},
      {"no end", L"no end"},
      {"cut \xC3\n", L"cut \uFFFD\r\n"},  // a line cut inside a character
      {"", L""},
  };
  for (const Case& c : cases) EXPECT_EQ(console_text(c.utf8), c.wide) << c.utf8;
}

TEST(ReportConsoleText, EveryByteShowsAsTheScreenShowsIt) {
  // Through the writer, then to the console: each byte's glyph as the screen's cells have it.
  bool (*saved)(const char*, size_t) = console::report_output;
  console::report_output = capture;
  for (int b = 0; b < 256; ++b) {
    console::ReportLine line;
    console::report_start(line, "");
    const uint8_t byte = static_cast<uint8_t>(b);
    console::report_add_cp437(line, &byte, 1);
    console::report_finish(line);
    const wchar_t expected[] = {static_cast<wchar_t>(console::cp437_unicode[b]), L'\r', L'\n', 0};
    EXPECT_EQ(console_text(last_line), expected) << "byte " << b;
  }
  console::report_output = saved;
}

TEST(ReportConsoleText, TheLongestLineFitsAndLessRoomIsSaid) {
  // A full line of three-byte glyphs and its line end; then one unit too few.
  std::string utf8;
  while (utf8.size() + 3 < sizeof console::ReportLine{}.text) utf8 += "\xE2\x95\x90";
  utf8 += "\n";
  std::wstring wide = console_text(utf8);
  EXPECT_EQ(wide, std::wstring((utf8.size() - 1) / 3, L'\u2550') + L"\r\n");
  std::string ascii(sizeof console::ReportLine{}.text - 1, 'x');
  ascii += "\n";
  EXPECT_EQ(console_text(ascii).size(), ascii.size() + 1);
  EXPECT_EQ(console_text("abc\n", 4), L"(does not fit)");
  EXPECT_EQ(console_text("abc\n", 5), L"abc\r\n");
  EXPECT_EQ(console_text("abc", 2), L"(does not fit)");
}

}  // namespace

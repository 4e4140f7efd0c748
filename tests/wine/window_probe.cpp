// A console as a sysop's is after a day's work, for the runs under wine: a buffer of 120 x 100
// cells full of earlier text, its window of 120 x 35 scrolled down to rows 40-74. Runs a program
// in it, then reads the buffer back and writes to VERDICT-FILE "ok", or the first cell that is
// not as it should be: the whole window blank but the screen at its top left, whose first row
// starts with FIRST-ROW, every cell outside the window untouched, and the cursor in column 1 of
// the window's row CURSOR-ROW (from 1), where the shell's prompt comes next.
// Usage: window_probe.exe VERDICT-FILE FIRST-ROW CURSOR-ROW PROGRAM
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace {

constexpr SHORT buffer_columns = 120, buffer_rows = 100;
constexpr SHORT window_top = 40, window_rows = 35;
constexpr WORD earlier_attribute = 0x1E;  // yellow on blue

wchar_t earlier_glyph(int column, int row) { return static_cast<wchar_t>(L'a' + (column + row) % 26); }

CHAR_INFO cells[buffer_rows][buffer_columns];

int finish(const char* path, const char* verdict) {
  FILE* f = std::fopen(path, "wb");
  if (f == nullptr) return 2;
  std::fputs(verdict, f);
  std::fclose(f);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) return 2;
  const char* verdict_file = argv[1];
  const char* first_row = argv[2];
  int cursor_row = std::atoi(argv[3]);
  HANDLE out = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
  if (out == INVALID_HANDLE_VALUE) return finish(verdict_file, "no console");
  if (!SetConsoleScreenBufferSize(out, COORD{.X = buffer_columns, .Y = buffer_rows}))
    return finish(verdict_file, "no buffer");
  SMALL_RECT window{.Left = 0, .Top = window_top, .Right = buffer_columns - 1,
                    .Bottom = window_top + window_rows - 1};
  if (!SetConsoleWindowInfo(out, TRUE, &window)) return finish(verdict_file, "no window");
  for (SHORT row = 0; row < buffer_rows; ++row) {
    for (SHORT column = 0; column < buffer_columns; ++column) {
      cells[row][column].Char.UnicodeChar = earlier_glyph(column, row);
      cells[row][column].Attributes = earlier_attribute;
    }
  }
  SMALL_RECT all{.Left = 0, .Top = 0, .Right = buffer_columns - 1, .Bottom = buffer_rows - 1};
  const COORD buffer_size{.X = buffer_columns, .Y = buffer_rows};
  if (!WriteConsoleOutputW(out, &cells[0][0], buffer_size, COORD{.X = 0, .Y = 0}, &all))
    return finish(verdict_file, "could not write the earlier text");
  SetConsoleCursorPosition(out, COORD{.X = 2, .Y = window.Bottom});

  wchar_t command[MAX_PATH + 2];
  if (MultiByteToWideChar(CP_UTF8, 0, argv[4], -1, command, MAX_PATH) <= 0) return 2;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return finish(verdict_file, "could not start the program");
  WaitForSingleObject(process.hProcess, 60000);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);

  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(out, &info)) return finish(verdict_file, "no buffer info");
  if (!ReadConsoleOutputW(out, &cells[0][0], buffer_size, COORD{.X = 0, .Y = 0}, &all))
    return finish(verdict_file, "could not read the buffer back");
  char verdict[200];
  if (info.srWindow.Top != window.Top || info.srWindow.Bottom != window.Bottom) {
    std::snprintf(verdict, sizeof verdict, "the window moved to rows %d-%d", info.srWindow.Top, info.srWindow.Bottom);
    return finish(verdict_file, verdict);
  }
  size_t first_length = std::strlen(first_row);
  for (SHORT row = 0; row < buffer_rows; ++row) {
    for (SHORT column = 0; column < buffer_columns; ++column) {
      const CHAR_INFO& c = cells[row][column];
      bool in_window = row >= window.Top && row <= window.Bottom;
      bool in_screen = in_window && row < window.Top + 25 && column < 80;
      const char* wrong = nullptr;
      if (!in_window) {
        if (c.Char.UnicodeChar != earlier_glyph(column, row) || c.Attributes != earlier_attribute)
          wrong = "outside the window, changed";
      } else if (row == window.Top && static_cast<size_t>(column) < first_length) {
        if (c.Char.UnicodeChar != static_cast<wchar_t>(first_row[column])) wrong = "not the first row's text";
      } else if (!in_screen && (c.Char.UnicodeChar != L' ' || c.Attributes != 0x07)) {
        wrong = "in the window beside or below the screen, not blank";
      } else if (in_screen && c.Char.UnicodeChar == earlier_glyph(column, row) && c.Attributes == earlier_attribute) {
        wrong = "in the screen, earlier text";
      }
      if (wrong != nullptr) {
        std::snprintf(verdict, sizeof verdict, "column %d, row %d of the buffer: %s (%lc in %#x)", column + 1, row + 1,
                      wrong, static_cast<wint_t>(c.Char.UnicodeChar), c.Attributes);
        return finish(verdict_file, verdict);
      }
    }
  }
  if (info.dwCursorPosition.X != 0 || info.dwCursorPosition.Y != window.Top + cursor_row - 1) {
    std::snprintf(verdict, sizeof verdict, "the cursor at column %d, row %d of the window", info.dwCursorPosition.X + 1,
                  info.dwCursorPosition.Y - window.Top + 1);
    return finish(verdict_file, verdict);
  }
  return finish(verdict_file, "ok");
}

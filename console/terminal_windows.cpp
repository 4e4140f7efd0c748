// The console device on a Windows console. All host calls of the console live here. The text
// buffer is painted cell by cell (WriteConsoleOutputW), keys come as input records
// (ReadConsoleInputW), and the console's own break handling is off, so Ctrl-C is the key 3.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdlib>
#include <cstring>

#include "console/cp437.h"
#include "console/terminal_device.h"
#include "console/terminal_windows.h"
#include "runtime/clock.h"

namespace console {

namespace {

HANDLE console_in = INVALID_HANDLE_VALUE;   // CONIN$, whatever standard input is
HANDLE console_out = INVALID_HANDLE_VALUE;  // CONOUT$, whatever standard output is
HANDLE wake = nullptr;       // set by the control handler: a break or an end request came
DWORD saved_in_mode = 0, saved_out_mode = 0;
bool in_mode_saved = false, out_mode_saved = false;
CONSOLE_CURSOR_INFO saved_cursor{};
bool cursor_saved = false;
bool started = false;
// Ctrl-Break (and Ctrl-C as a signal) not yet read as keys: the control handler's thread says
// so here, and a read hands each out as the key 3. Events of the host, like keys still in the
// console's input, not input the console has read ahead.
volatile LONG breaks_waiting = 0;

// What the console shows of the 80 x 25 buffer, at origin (the window's top left at the first
// paint, when the whole visible window is blanked).
CHAR_INFO shown[screen_rows * screen_columns];
bool painted = false;
COORD origin{.X = 0, .Y = 0};
COORD shown_cursor{.X = -1, .Y = -1};

// Tone state: Beep sounds it during the next pause.
uint16_t tone_hz = 0;


HANDLE open_console(const wchar_t* name) {
  return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                     OPEN_EXISTING, 0, nullptr);
}

enum : int { took_resize = -1, took_nothing = -2 };

// Takes one waiting input record and puts the bytes of its key in bytes, repeated as the record
// counts (up to 8) while room allows. Returns their count (0 for a record that is no key),
// took_resize (the screen must be drawn again) or took_nothing (the console is gone).
int take_input(uint8_t* bytes, int room) {
  INPUT_RECORD record;
  DWORD n = 0;
  if (!ReadConsoleInputW(console_in, &record, 1, &n)) return took_nothing;
  if (n == 0) return 0;
  if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) return took_resize;
  if (record.EventType != KEY_EVENT) return 0;
  const KEY_EVENT_RECORD& k = record.Event.KeyEvent;
  char key[16];
  int count = key_event_bytes(k.bKeyDown != 0, k.wVirtualKeyCode, k.uChar.UnicodeChar, k.dwControlKeyState, key);
  int repeats = k.wRepeatCount > 0 ? k.wRepeatCount : 1;
  int put = 0;
  for (int r = 0; r < repeats && r < 8 && put + count <= room; ++r) {
    std::memcpy(bytes + put, key, static_cast<size_t>(count));
    put += count;
  }
  return put;
}

int64_t milliseconds_left(int64_t deadline) {
  int64_t now = runtime::monotonic_ms();
  return now >= deadline ? 0 : deadline - now;
}

int console_read(uint8_t* bytes, int room, int wait_ms) {
  int64_t deadline = wait_ms < 0 ? 0 : runtime::monotonic_ms() + wait_ms;
  for (;;) {
    if (breaks_waiting > 0) {
      InterlockedDecrement(&breaks_waiting);
      bytes[0] = 3;
      return 1;
    }
    if (signal_pending != 0) return input_interrupted;
    if (console_in == INVALID_HANDLE_VALUE) return input_end;  // no console: no keys will come
    DWORD timeout = wait_ms < 0 ? INFINITE : static_cast<DWORD>(milliseconds_left(deadline));
    HANDLE waits[2] = {wake, console_in};
    DWORD r = WaitForMultipleObjects(2, waits, FALSE, timeout);
    if (r == WAIT_TIMEOUT) return input_timeout;
    if (r == WAIT_FAILED) return input_end;
    if (r != WAIT_OBJECT_0 + 1) continue;  // woken: a break or an end request
    int taken = take_input(bytes, room);
    if (taken == took_nothing) return input_end;
    if (taken == took_resize) {
      painted = false;
      repaint_pending = 1;
      return input_interrupted;
    }
    if (taken > 0) return taken;
  }
}

// Output goes to the console through paint; this only carries what a device without paint
// would send, and there is none here.
void console_write(const char*, size_t) {}

// The light grey on black of a blank cell, as console_cell gives it for a blank of attribute 7.
constexpr WORD blank_attribute = 0x07;

// Blanks every cell of the visible window, wherever the buffer is scrolled, so nothing from
// before the run stays beside or below the screen. The cursor goes to the window's bottom left
// first: a real console only moves it, but wine's console on a terminal believes its cursor
// starts at the top left and sends moves relative to that until it is sent a position, so this
// move makes it place the blanks where it means them. Returns false when the window was not
// blanked whole.
bool blank_window(const SMALL_RECT& window) {
  SetConsoleCursorPosition(console_out, COORD{.X = window.Left, .Y = window.Bottom});
  DWORD width = static_cast<DWORD>(window.Right - window.Left + 1);
  bool whole = true;
  for (SHORT row = window.Top; row <= window.Bottom; ++row) {
    DWORD put = 0;
    COORD from{.X = window.Left, .Y = row};
    whole = FillConsoleOutputAttribute(console_out, blank_attribute, width, from, &put) && put == width && whole;
    whole = FillConsoleOutputCharacterW(console_out, L' ', width, from, &put) && put == width && whole;
  }
  return whole;
}

// The window's top left, moved up where fewer than 25 rows lie below it; a buffer smaller than
// 80 x 25 is made that large. Then the visible window is blanked. Returns true when the console
// holds blanks under the whole screen now.
bool place_origin() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(console_out, &info)) return false;
  COORD size = info.dwSize;
  if (size.X < screen_columns || size.Y < screen_rows) {
    COORD bigger{.X = size.X < screen_columns ? static_cast<SHORT>(screen_columns) : size.X,
                 .Y = size.Y < screen_rows ? static_cast<SHORT>(screen_rows) : size.Y};
    if (SetConsoleScreenBufferSize(console_out, bigger)) size = bigger;
  }
  origin.X = info.srWindow.Left + screen_columns > size.X ? 0 : info.srWindow.Left;
  origin.Y = info.srWindow.Top + screen_rows > size.Y ? static_cast<SHORT>(size.Y - screen_rows) : info.srWindow.Top;
  if (origin.Y < 0) origin.Y = 0;
  // The screen lies within the window only where the window is at least 80 x 25 and not moved.
  bool covers = origin.X == info.srWindow.Left && origin.Y == info.srWindow.Top &&
                info.srWindow.Right - info.srWindow.Left + 1 >= screen_columns &&
                info.srWindow.Bottom - info.srWindow.Top + 1 >= screen_rows;
  return blank_window(info.srWindow) && covers;
}

void console_paint(Screen& s) {
  s.scrolls = 0;  // the cells say what a scroll changed
  uint32_t bells = s.bells;
  s.bells = 0;
  if (console_out == INVALID_HANDLE_VALUE) return;
  bool plain = no_colour_asked();
  // After the window is blanked only the cells that are not blank need painting.
  bool known = painted;
  if (!painted) {
    known = place_origin();
    if (known)
      for (CHAR_INFO& cell : shown) cell = console_cell(' ', blank_attribute, plain);
    shown_cursor = COORD{.X = -1, .Y = -1};  // blanking the window moved it
  }
  for (int row = 1; row <= screen_rows; ++row) {
    CHAR_INFO line[screen_columns];
    int first = -1, last = -1;
    for (int c = 0; c < screen_columns; ++c) {
      const uint8_t* cell = s.cells + cell_offset(c + 1, row);
      line[c] = console_cell(cell[0], cell[1], plain);
      const CHAR_INFO& was = shown[(row - 1) * screen_columns + c];
      if (known && was.Char.UnicodeChar == line[c].Char.UnicodeChar && was.Attributes == line[c].Attributes)
        continue;
      if (first < 0) first = c;
      last = c;
    }
    if (first < 0) continue;
    SMALL_RECT where{.Left = static_cast<SHORT>(origin.X + first), .Top = static_cast<SHORT>(origin.Y + row - 1),
                     .Right = static_cast<SHORT>(origin.X + last), .Bottom = static_cast<SHORT>(origin.Y + row - 1)};
    COORD from{.X = static_cast<SHORT>(first), .Y = 0};
    WriteConsoleOutputW(console_out, line, COORD{.X = screen_columns, .Y = 1}, from, &where);
    for (int c = first; c <= last; ++c) shown[(row - 1) * screen_columns + c] = line[c];
  }
  if (!painted && cursor_saved) {
    CONSOLE_CURSOR_INFO visible = saved_cursor;
    visible.bVisible = TRUE;
    SetConsoleCursorInfo(console_out, &visible);
  }
  painted = true;
  COORD cursor{.X = static_cast<SHORT>(origin.X + s.column - 1),
               .Y = static_cast<SHORT>(origin.Y + s.row - 1)};
  if (cursor.X != shown_cursor.X || cursor.Y != shown_cursor.Y) {
    SetConsoleCursorPosition(console_out, cursor);
    shown_cursor = cursor;
  }
  // The console sounds its bell for BEL without moving the cursor; a few are enough.
  for (uint32_t i = 0; i < bells && i < 3; ++i) {
    DWORD put = 0;
    WriteConsoleW(console_out, L"\a", 1, &put, nullptr);
  }
}

void console_now(DateTime* out) {
  SYSTEMTIME t;
  GetLocalTime(&t);
  out->year = t.wYear;
  out->month = t.wMonth;
  out->day = t.wDay;
  out->day_of_week = t.wDayOfWeek;
  out->hour = t.wHour;
  out->minute = t.wMinute;
  out->second = t.wSecond;
  out->hundredths = static_cast<uint16_t>(t.wMilliseconds / 10);
}

// A tone that is on sounds through Beep for the pause; the pause then waits out whatever time
// is left, since Beep may return at once (no speaker, or under wine).
bool console_sleep_ms(uint32_t ms) {
  int64_t deadline = runtime::monotonic_ms() + ms;
  if (tone_hz >= 37 && signal_pending == 0) Beep(tone_hz, ms);
  for (;;) {
    if (signal_pending != 0) return false;
    int64_t left = milliseconds_left(deadline);
    if (left == 0) return true;
    if (wake == nullptr) {
      runtime::sleep_ms(static_cast<uint32_t>(left));  // before terminal_start: nothing can wake it
    } else {
      WaitForSingleObject(wake, static_cast<DWORD>(left));
    }
  }
}

void console_tone_on(uint16_t freq_hz) { tone_hz = freq_hz; }

void console_tone_off() { tone_hz = 0; }

}  // namespace

CHAR_INFO console_cell(uint8_t ch, uint8_t attribute, bool no_colour) {
  CHAR_INFO cell{};
  cell.Char.UnicodeChar = static_cast<WCHAR>(cp437_unicode[ch]);
  // The console's attribute bits are the PC's: foreground 0-3, background 4-6; bit 7 is the
  // bright background, which is how blink shows where nothing blinks.
  cell.Attributes = no_colour ? static_cast<WORD>((attribute & 0x80) | 0x07) : attribute;
  return cell;
}

// The console's keys as the terminal sequences console/keys.cpp decodes, so one table of PC scan
// codes serves both hosts.
int key_event_bytes(bool down, uint16_t virtual_key, wchar_t ch, uint32_t state, char* out) {
  bool shift = (state & SHIFT_PRESSED) != 0;
  bool ctrl = (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0;
  bool alt = (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0;
  // AltGr comes as right Alt with left Ctrl: it types characters, it is no modifier.
  if ((state & RIGHT_ALT_PRESSED) && (state & LEFT_CTRL_PRESSED)) ctrl = alt = false;
  // Alt and digits on the keypad type a character, given when Alt is let go.
  if (!down) {
    if (virtual_key != VK_MENU || ch == 0) return 0;
    alt = false;
  }
  static const struct {
    uint16_t virtual_key;
    uint8_t number;  // CSI number ~, or 0 for CSI final
    char final;
  } special[] = {
      {VK_UP, 0, 'A'},     {VK_DOWN, 0, 'B'},   {VK_RIGHT, 0, 'C'},  {VK_LEFT, 0, 'D'},
      {VK_HOME, 0, 'H'},   {VK_END, 0, 'F'},    {VK_F1, 0, 'P'},     {VK_F2, 0, 'Q'},
      {VK_F3, 0, 'R'},     {VK_F4, 0, 'S'},     {VK_INSERT, 2, '~'}, {VK_DELETE, 3, '~'},
      {VK_PRIOR, 5, '~'},  {VK_NEXT, 6, '~'},   {VK_F5, 15, '~'},    {VK_F6, 17, '~'},
      {VK_F7, 18, '~'},    {VK_F8, 19, '~'},    {VK_F9, 20, '~'},    {VK_F10, 21, '~'},
      {VK_F11, 23, '~'},   {VK_F12, 24, '~'},
  };
  if (down) {
    for (const auto& k : special) {
      if (k.virtual_key != virtual_key) continue;
      int modifier = 1 + (shift ? 1 : 0) + (alt ? 2 : 0) + (ctrl ? 4 : 0);
      int n = 0;
      out[n++] = 27;
      out[n++] = '[';
      if (k.number >= 10) out[n++] = static_cast<char>('0' + k.number / 10);
      if (k.number > 0) out[n++] = static_cast<char>('0' + k.number % 10);
      if (modifier > 1) {
        if (k.number == 0) out[n++] = '1';
        out[n++] = ';';
        out[n++] = static_cast<char>('0' + modifier);
      }
      out[n++] = k.final;
      return n;
    }
    if (virtual_key == VK_TAB && shift && !ctrl && !alt) {
      out[0] = 27, out[1] = '[', out[2] = 'Z';
      return 3;
    }
    if (virtual_key == VK_CANCEL) {  // Ctrl-Break, where the console reports it as a key
      out[0] = 3;
      return 1;
    }
  }
  if (ch == 0) return 0;
  int byte = -1;
  if (ch < 0x80) {
    byte = ch;
  } else {
    for (int b = 0x80; b < 0x100 && byte < 0; ++b)
      if (cp437_unicode[b] == ch) byte = b;
  }
  if (byte < 0) return 0;  // no such character in code page 437
  int n = 0;
  if (alt) out[n++] = 27;
  out[n++] = static_cast<char>(byte);
  return n;
}

namespace {

// A crash: the console's modes back as the user had them, then the system's own handling.
LONG WINAPI on_crash(EXCEPTION_POINTERS*) {
  terminal_stop();
  return EXCEPTION_CONTINUE_SEARCH;
}

void stop_at_exit() { terminal_stop(); }

}  // namespace

// A close, logoff or shutdown ends the run as a hang-up does on Linux; Ctrl-Break (and a Ctrl-C
// the console still reports as a signal) is the break key. The run ends in its own thread: this
// one only says so. For a close it then never returns: once this handler returns, Windows ends
// the process with its own code at once, so it waits, and the main thread's exit at the end of
// the run ends the process, this thread with it, with the run's code. Windows' own limit (5 s
// for a close) still ends a run that takes longer.
BOOL WINAPI console_control_event(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      InterlockedIncrement(&breaks_waiting);
      SetEvent(wake);
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      signal_pending = SIGTERM;
      SetEvent(wake);
      for (;;) Sleep(INFINITE);
    default:
      return FALSE;
  }
}

void terminal_start() {
  if (!started) {
    started = true;
    wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    SetConsoleCtrlHandler(console_control_event, TRUE);
    SetUnhandledExceptionFilter(on_crash);
    std::atexit(stop_at_exit);
    // The standard message ends in CR LF itself: nothing may add a second CR.
    _setmode(1, _O_BINARY);
    console_in = open_console(L"CONIN$");
    console_out = open_console(L"CONOUT$");
  }
  if (console_in != INVALID_HANDLE_VALUE && GetConsoleMode(console_in, &saved_in_mode)) {
    in_mode_saved = true;
    // Keys one by one without echo; Ctrl-C a key, not a signal; no mouse or window events but
    // a resize. Quick-edit is left as the user has it.
    DWORD mode = saved_in_mode & ~static_cast<DWORD>(ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT |
                                                     ENABLE_ECHO_INPUT | ENABLE_MOUSE_INPUT);
    SetConsoleMode(console_in, mode | ENABLE_WINDOW_INPUT);
  } else if (console_in != INVALID_HANDLE_VALUE) {
    CloseHandle(console_in);  // not a console after all
    console_in = INVALID_HANDLE_VALUE;
  }
  if (console_out != INVALID_HANDLE_VALUE) {
    out_mode_saved = GetConsoleMode(console_out, &saved_out_mode) != 0;
    cursor_saved = GetConsoleCursorInfo(console_out, &saved_cursor) != 0;
  }
  painted = false;
  shown_cursor = COORD{.X = -1, .Y = -1};
}

void terminal_stop() {
  if (!started) return;
  if (in_mode_saved) SetConsoleMode(console_in, saved_in_mode);
  if (out_mode_saved) SetConsoleMode(console_out, saved_out_mode);
  if (cursor_saved) SetConsoleCursorInfo(console_out, &saved_cursor);
  in_mode_saved = out_mode_saved = cursor_saved = false;
  // What the shell says next starts a line of its own.
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (painted && GetConsoleScreenBufferInfo(console_out, &info) && info.dwCursorPosition.X != 0) {
    DWORD put = 0;
    WriteConsoleW(console_out, L"\r\n", 2, &put, nullptr);
  }
  painted = false;
}

const Device terminal_device = {
    {console_write, console_read, console_paint, no_colour_asked},
    {console_now, console_sleep_ms},
    {console_tone_on, console_tone_off},
};

}  // namespace console

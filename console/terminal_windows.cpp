// The console device on a Windows console. All host calls of the console live here but the
// painter's (painter_windows.cpp), which shows the text buffer cell by cell. Keys come as input
// records (ReadConsoleInputW), and the console's own break handling is off, so Ctrl-C is the key 3.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdlib>
#include <cstring>

#include "console/cp437.h"
#include "console/painter_windows.h"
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
      paint_all_next();
      repaint_pending = 1;
      return input_interrupted;
    }
    if (taken > 0) return taken;
  }
}

// Output goes to the console through paint; this only carries what a device without paint
// would send, and there is none here.
void console_write(const char*, size_t) {}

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
  paint_on(console_out, cursor_saved ? &saved_cursor : nullptr);
}

void terminal_stop() {
  if (!started) return;
  if (in_mode_saved) SetConsoleMode(console_in, saved_in_mode);
  if (out_mode_saved) SetConsoleMode(console_out, saved_out_mode);
  if (cursor_saved) SetConsoleCursorInfo(console_out, &saved_cursor);
  in_mode_saved = out_mode_saved = cursor_saved = false;
  // What the shell says next starts a line of its own.
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (painter_painted() && GetConsoleScreenBufferInfo(console_out, &info) && info.dwCursorPosition.X != 0) {
    DWORD put = 0;
    WriteConsoleW(console_out, L"\r\n", 2, &put, nullptr);
  }
  paint_on(console_out, nullptr);
}

const Device terminal_device = {
    {console_write, console_read, paint_console, no_colour_asked},
    {console_now, console_sleep_ms},
    {console_tone_on, console_tone_off},
};

}  // namespace console

// The Windows console device: key events read back through the key decoder, its clock and its
// control handler. The console itself is driven under wine by the runs of the real programs.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "console/device.h"
#include "console/keys.h"
#include "console/terminal_device.h"
#include "console/terminal_windows.h"

namespace {

std::string bytes_given;
size_t bytes_pos = 0;

int given_byte(uint8_t* bytes, int, int wait_ms) {
  if (bytes_pos >= bytes_given.size()) return wait_ms >= 0 ? console::input_timeout : console::input_end;
  bytes[0] = static_cast<uint8_t>(bytes_given[bytes_pos++]);
  return 1;
}

// The key read_key would give for one console key event: (character, scan code), or (-1, -1)
// when the event is no key.
std::pair<int, int> pc_key(bool down, uint16_t vk, wchar_t ch, uint32_t state) {
  char out[16];
  int n = console::key_event_bytes(down, vk, ch, state, out);
  if (n == 0) return {-1, -1};
  bytes_given.assign(out, static_cast<size_t>(n));
  bytes_pos = 0;
  uint8_t c = 0, scan = 0;
  console::KeyInput input{};
  EXPECT_EQ(console::decode_key(input, given_byte, &c, &scan), 0);
  EXPECT_EQ(bytes_pos, bytes_given.size()) << "bytes left over";
  return {c, c == 0 ? scan : 0};
}

TEST(ConsoleKeys, EventsGiveThePcKeys) {
  struct Case { const char* what; bool down; uint16_t vk; wchar_t ch; uint32_t state; int ch_out, scan; } cases[] = {
      {"y", true, 'Y', L'y', 0, 'y', 0},
      {"Y with Shift", true, 'Y', L'Y', SHIFT_PRESSED, 'Y', 0},
      {"Enter", true, VK_RETURN, L'\r', 0, 13, 0},
      {"Esc", true, VK_ESCAPE, 27, 0, 27, 0},
      {"Backspace", true, VK_BACK, 8, 0, 8, 0},
      {"Ctrl-C, processed input off", true, 'C', 3, LEFT_CTRL_PRESSED, 3, 0},
      {"Ctrl-Break as a key", true, VK_CANCEL, 0, LEFT_CTRL_PRESSED, 3, 0},
      {"a-umlaut in CP437", true, 0xDE, 0x00E4, 0, 0x84, 0},
      {"box line in CP437", true, 0, 0x2500, 0, 0xC4, 0},
      {"Up", true, VK_UP, 0, 0, 0, 0x48},
      {"Up, grey key", true, VK_UP, 0, ENHANCED_KEY, 0, 0x48},
      {"Ctrl-Up", true, VK_UP, 0, RIGHT_CTRL_PRESSED, 0, 0x8D},
      {"Alt-Left", true, VK_LEFT, 0, LEFT_ALT_PRESSED, 0, 0x9B},
      {"Home", true, VK_HOME, 0, 0, 0, 0x47},
      {"End", true, VK_END, 0, 0, 0, 0x4F},
      {"PgDn", true, VK_NEXT, 0, 0, 0, 0x51},
      {"Ctrl-PgUp", true, VK_PRIOR, 0, LEFT_CTRL_PRESSED, 0, 0x84},
      {"Ins", true, VK_INSERT, 0, 0, 0, 0x52},
      {"Del", true, VK_DELETE, 0, 0, 0, 0x53},
      {"F1", true, VK_F1, 0, 0, 0, 0x3B},
      {"Shift-F1", true, VK_F1, 0, SHIFT_PRESSED, 0, 0x54},
      {"Alt-F4", true, VK_F4, 0, LEFT_ALT_PRESSED, 0, 0x6B},
      {"F5", true, VK_F5, 0, 0, 0, 0x3F},
      {"Ctrl-F10", true, VK_F10, 0, LEFT_CTRL_PRESSED, 0, 0x67},
      {"F11", true, VK_F11, 0, 0, 0, 0x85},
      {"Shift-F12", true, VK_F12, 0, SHIFT_PRESSED, 0, 0x88},
      {"Shift-Tab", true, VK_TAB, L'\t', SHIFT_PRESSED, 0, 0x0F},
      {"Tab", true, VK_TAB, L'\t', 0, 9, 0},
      {"Alt-X", true, 'X', L'x', LEFT_ALT_PRESSED, 0, 0x2D},
      {"Alt-1", true, '1', L'1', RIGHT_ALT_PRESSED, 0, 0x78},
      {"AltGr-@ types the character", true, 'Q', L'@', RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED, '@', 0},
      {"Alt and keypad digits, given on release", false, VK_MENU, 0x00E9, 0, 0x82, 0},
      {"a release", false, 'Y', L'y', 0, -1, -1},
      {"Shift alone", true, VK_SHIFT, 0, SHIFT_PRESSED, -1, -1},
      {"not in CP437", true, 0, 0x20AC, 0, -1, -1},
  };
  for (const auto& c : cases) {
    auto [ch, scan] = pc_key(c.down, c.vk, c.ch, c.state);
    EXPECT_EQ(ch, c.ch_out) << c.what;
    EXPECT_EQ(scan, c.scan) << c.what;
  }
}

// A pause lasts its full time with a tone on as without, whether Beep sounds for the pause or
// returns at once (no speaker, or wine). Without a console window the device still keeps time.
TEST(ConsoleClock, PausesLastTheirTimeWithOrWithoutATone) {
  console::terminal_start();
  const console::Device& d = console::terminal_device;
  for (bool tone : {false, true}) {
    if (tone) d.speaker.tone_on(1000);
    auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(d.clock.sleep_ms(120));
    auto took = std::chrono::steady_clock::now() - start;
    d.speaker.tone_off();
    EXPECT_GE(took, std::chrono::milliseconds(120)) << "tone " << tone;
    EXPECT_LT(took, std::chrono::milliseconds(1000)) << "tone " << tone;
  }
  console::terminal_stop();
}

// The control handler: a break key returns at once; a close (logoff, shutdown) asks the run to
// end and never returns, since Windows would end the process with its own code the moment it
// did. The run's exit, not this thread, ends the process.
TEST(ConsoleControl, ACloseAsksTheRunToEndAndNeverReturns) {
  console::terminal_start();
  console::signal_pending = 0;
  EXPECT_TRUE(console::console_control_event(CTRL_BREAK_EVENT));
  EXPECT_EQ(console::signal_pending, 0) << "a break is a key, not an end";
  EXPECT_FALSE(console::console_control_event(42)) << "an event it does not know goes on to the next handler";
  for (DWORD event : {CTRL_CLOSE_EVENT, CTRL_LOGOFF_EVENT, CTRL_SHUTDOWN_EVENT}) {
    console::signal_pending = 0;
    HANDLE t = CreateThread(
        nullptr, 0, [](void* e) -> DWORD { return console::console_control_event(static_cast<DWORD>(reinterpret_cast<uintptr_t>(e))); },
        reinterpret_cast<void*>(static_cast<uintptr_t>(event)), 0, nullptr);
    ASSERT_NE(t, nullptr);
    for (int waited = 0; console::signal_pending == 0 && waited < 2000; waited += 10) Sleep(10);
    EXPECT_NE(console::signal_pending, 0) << "event " << event << " did not ask the run to end";
    // The run ends meanwhile, and the handler still has not returned.
    console::terminal_stop();
    EXPECT_EQ(WaitForSingleObject(t, 300), static_cast<DWORD>(WAIT_TIMEOUT)) << "event " << event << " returned";
    CloseHandle(t);  // the thread ends with the process
    console::terminal_start();
  }
  console::signal_pending = 0;
  console::terminal_stop();
}

}  // namespace

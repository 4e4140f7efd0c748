// The parts of the Windows console device its tests call directly. Windows only.
#pragma once
#include <windows.h>

#include <cstdint>

namespace console {

// The bytes a key event of the console stands for, in the terminal forms decode_key reads (keys
// without a character as CSI sequences, Alt as a leading ESC, characters in code page 437).
// down: a key press (a release gives a character only for Alt and the keypad digits). out has
// room for 16. Returns the count, 0 for an event that is no key.
int key_event_bytes(bool down, uint16_t virtual_key, wchar_t ch, uint32_t state, char* out);

// The console's control handler, which terminal_start installs: Ctrl-C and Ctrl-Break count a
// break key and return TRUE at once; a close, logoff or shutdown asks the run to end (as SIGTERM)
// and never returns, so the process ends with the run's exit code, not with Windows' own.
BOOL WINAPI console_control_event(DWORD event);

}  // namespace console

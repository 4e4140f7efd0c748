// The console device on a real terminal: raw keys, ANSI output, speaker, local clock, signals.
#pragma once
#include "console/device.h"

namespace console {

// Takes the terminal: raw mode while standard input is a terminal, and signal handlers that
// restore it on every way out. Call before the run; after terminal_stop it takes it again.
void terminal_start();
// Restores the terminal settings saved by terminal_start. Safe to call more than once.
void terminal_stop();

extern const Device terminal_device;

}  // namespace console

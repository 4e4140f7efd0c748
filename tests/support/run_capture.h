// Runs a whole program body on the in-memory console and captures what the run end printed.
#pragma once
#include <cstdint>
#include <string>

#include "testkit/memory_device.h"

namespace testing_support {

struct RunResult {
  int status;           // process exit status
  std::string message;  // what went to standard output (the standard run-time error message)
};

// Puts m in place, runs body through the run end, and gives the status and the message.
RunResult run_captured(console::MemoryConsole& m, void (*body)());

// A word as four upper-case hex digits, as the standard message and the report show it.
std::string hex4(uint16_t w);
// The standard run-time error message for that code and address, line end included.
std::string standard_message(int code, uint16_t segment, uint16_t offset);

// Row r (from 1) of the text buffer as 80 character bytes.
std::string screen_row(int row);
// The attribute of the cell at (column, row).
int attribute_at(int column, int row);
// Finds text on the screen; gives the 1-based row, or 0.
int row_of(const std::string& text);

}  // namespace testing_support

// The console services both tools use: an 80 x 25 colour text screen, keys, speaker and clock.
// The emulated text buffer is the truth; each call leaves the terminal showing it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/device.h"
#include "runtime/open_account.h"

namespace console {

// Writes each character at the cursor in the current attribute, with the console meaning of
// 7, 8, 10 and 13; wraps after column 80 and scrolls past row 25.
void write_text(const void* chars, size_t n);
inline void write_text(std::string_view t) { write_text(t.data(), t.size()); }
// Characters 13 and 10.
void write_line_end();
// Every cell blank in the current attribute; cursor to column 1, row 1.
void clear_screen();
// Column then row, from 1; off the screen the cursor stays.
void move_cursor(int column, int row);
void set_text_colour(uint8_t colour);
void set_background(uint8_t colour);
// The 4000 bytes of the screen; cells written here show at the next console call or refresh().
uint8_t* text_buffer();
// Brings the terminal in step with the buffer after direct writes to it.
void refresh();

// Waits for a key, no echo. A key without a character gives 0, then its scan code at the next call.
uint8_t read_key();
// On at start: a break key makes the next console call show "^C" and end the run with 255.
extern bool break_check;

// A steady tone until tone_off; 18 Hz or less changes nothing.
void tone_on(uint16_t freq_hz);
void tone_off();
// Returns after pause_ms milliseconds.
void pause(uint16_t pause_ms);

struct Date { uint16_t year, month, day, day_of_week; };
struct Time { uint16_t hour, minute, second, hundredths; };
Date get_date();
Time get_time();

// Attribute mask bits for find_entry.
enum : uint8_t {
  attr_read_only = 0x01, attr_hidden = 0x02, attr_system = 0x04,
  attr_volume = 0x08, attr_directory = 0x10, attr_archive = 0x20, attr_any = 0x3F,
};
// True when an entry of that name (DOS-style, may hold a path) matches the mask:
// 0x20 ordinary files; with 0x10 directories too; with the hidden or system bits other entries.
// A file operation: a look that fails (anything but "no such entry" from the host, or a name
// that cannot be known in a directory that cannot be listed, 5) sets the pending I/O code and
// gives false, so the caller tells "not there" from "could not look". How the name resolved is
// kept in *account when given.
bool find_entry(const char* name, uint8_t mask, runtime::OpenAccount* account = nullptr);

// Ends the run as a break: "^C", a line end, exit code 255.
[[noreturn]] void break_run();
// What ended the run with 255 (none when nothing did), for the line on standard error.
enum class StopCause : uint8_t { none, break_key, interrupt, terminate, hang_up, input_end };
StopCause stop_cause();
// After a run that a stop ended with 255: one line for tool on standard error that says what
// stopped it. Returns false when a line was due and could not be written.
bool write_stop_line(const char* tool, int exit_code);
// Takes a pending break now, as the next console read or write would: for the end of a run,
// after its last output, where nothing else would look.
void check_break();
// From now on a break (the key or a signal) stays pending and ends nothing: a report that has
// begun is finished. A second signal still ends the process (the terminal's own rule).
void hold_breaks();

}  // namespace console

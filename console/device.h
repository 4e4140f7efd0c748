// The host behind the console, one narrow table per concern, so tests can put stand-ins in place.
#pragma once
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ctime>

#include "console/output_encoding.h"
#include "console/screen.h"

namespace console {

struct DateTime {
  uint16_t year, month, day, day_of_week;  // day_of_week 0 = Sunday
  uint16_t hour, minute, second, hundredths;
};

// The fields of a broken-down time, with the hundredths of its second.
inline void date_time_of(const std::tm& t, uint16_t hundredths, DateTime* out) {
  out->year = static_cast<uint16_t>(t.tm_year + 1900);
  out->month = static_cast<uint16_t>(t.tm_mon + 1);
  out->day = static_cast<uint16_t>(t.tm_mday);
  out->day_of_week = static_cast<uint16_t>(t.tm_wday);
  out->hour = static_cast<uint16_t>(t.tm_hour);
  out->minute = static_cast<uint16_t>(t.tm_min);
  out->second = static_cast<uint16_t>(t.tm_sec);
  out->hundredths = hundredths;
}

// NO_COLOR, the common convention: set and not empty asks for no colour. Only how a host draws
// the buffer follows it; the buffer, the files and the exit codes do not.
inline bool no_colour_asked() {
  const char* v = std::getenv("NO_COLOR");
  return v != nullptr && v[0] != '\0';
}

// What Terminal::read gives besides a count of bytes.
enum : int { input_timeout = -1, input_end = -2, input_interrupted = -3 };

struct Terminal {
  // Sends rendered bytes to the terminal. A lost terminal shows on input, not here.
  void (*write)(const char* bytes, size_t n);
  // Waits up to wait_ms (-1: no limit) for input and gives what is there, 1 to room bytes (room
  // is at least 16, the longest key a host translates). Returns the count, input_timeout,
  // input_end (end of input or hang-up), or input_interrupted (a signal arrived, see
  // signal_pending, or the screen must be drawn again, see repaint_pending).
  int (*read)(uint8_t* bytes, int room, int wait_ms);
  // On a console with a cell API: shows the text buffer and the cursor itself, in place of the
  // ANSI bytes that write would get, and consumes s.scrolls and s.bells; no_colour is the answer
  // no_colour gave when the device was put in place. nullptr: ANSI to write.
  void (*paint)(Screen& s, bool no_colour);
  // True when the user asked for no colour (NO_COLOR): texts, places and the cursor as before.
  bool (*no_colour)();
  // What the ANSI bytes carry the glyphs in (see output_encoding.h); nullptr, or a device that
  // paints itself, leaves them UTF-8.
  OutputEncoding (*encoding)() = nullptr;
  // The SGR parameters the ANSI bytes carry the colours in (see output_encoding.h); nullptr
  // leaves them ECMA-48's.
  ColourDialect (*colours)() = nullptr;
};

struct Clock {
  // The local date and time now.
  void (*now)(DateTime* out);
  // Sleeps ms milliseconds. Returns false when a signal cut it short.
  bool (*sleep_ms)(uint32_t ms);
};

struct Speaker {
  // Starts a steady tone (already above 18 Hz); the next call or tone_off ends it.
  void (*tone_on)(uint16_t freq_hz);
  void (*tone_off)();
};

struct Device {
  Terminal terminal;
  Clock clock;
  Speaker speaker;
};

// Both flags are the console's (defined once, in console.cpp); a device's signal handlers set
// them, and use_device clears them.
// The signal that ends the run at the next console call (SIGINT, SIGTERM, SIGHUP), or 0.
extern volatile std::sig_atomic_t signal_pending;

// Set by the terminal when what it showed is lost (continued after a stop): the console draws
// the whole buffer again at its next call, or while it waits for a key.
extern volatile std::sig_atomic_t repaint_pending;

// Puts a device in place and starts a run's console afresh: the screen model blank, attribute
// 7, cursor at 1,1, nothing painted yet; break_check on, breaks not held; no signal or repaint
// pending; no input read ahead, no half-read key, no scan code owed.
void use_device(const Device& device);

// The screen model as the console holds it now, for a stand-in device to read back.
const Screen& screen_model();

}  // namespace console

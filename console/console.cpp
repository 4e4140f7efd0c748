// The console services over the screen model; every call leaves the terminal in step.
#include "console/console.h"

#include <cstring>

#include "console/keys.h"
#include "console/render.h"
#include "console/screen.h"
#include "runtime/break_hook.h"
#include "runtime/dos_name.h"
#include "runtime/held_walk.h"
#include "runtime/file_ops.h"
#include "runtime/io_codes.h"
#include "runtime/run_end.h"

namespace console {

// Which call takes what (a break: the key 3 while break_check is on; a signal: SIGINT, SIGTERM,
// SIGHUP; a repaint: the terminal lost what it showed). While breaks are held, a break and a
// signal stay pending and end nothing.
//
//   call                                        break            signal           repaint
//   write_text, write_line_end, clear_screen,   at its start     at its start     at its start
//     refresh, check_break
//   read_key                                    at its start,    at its start,    at its start,
//                                               and the key 3    and while it     and while it
//                                                                waits            waits
//   pause                                       -                at its start,    at its start
//                                                                and ends it
//   move_cursor, set_text_colour,               -                at its start     at its start
//     set_background, tone_on, tone_off,
//     get_date, get_time, find_entry
//   text_buffer, screen_model                   -                -                -
//   a wait for a held file (each try),          the key 3;       at each try      at each try
//     through runtime::during_file_wait         with break_check
//                                               off dropped
//   its notice, through                         -                -                -
//     runtime::file_wait_notice
//
// The state all that needs lives here, once; use_device puts every piece of it back.

bool break_check = true;
volatile std::sig_atomic_t signal_pending = 0;
volatile std::sig_atomic_t repaint_pending = 0;
static bool breaks_held = false;
static StopCause stopped_by = StopCause::none;
static KeyInput input;

static Screen screen;
static Shadow shadow;
static Device device;

static void take_signal();
static void during_file_wait();
static void show_wait_notice(const char* line);

static void emit(const char* bytes, size_t n) { device.terminal.write(bytes, n); }

// The screen with the notice line over it, as the terminal is to show it.
static Screen shown;

static void present() {
  Screen* s = &screen;
  if (screen.notice_on) {
    screen_compose(screen, shown);
    s = &shown;
  }
  if (device.terminal.paint != nullptr) {
    device.terminal.paint(*s, shadow.no_colour);
  } else {
    render(*s, shadow, emit);
  }
}

// After a stop the terminal shows something else: forget what it held and draw it all again.
static void repaint_if_lost() {
  if (repaint_pending == 0) return;
  repaint_pending = 0;
  shadow_reset(shadow);
  present();
}

// The last output of a run, called by the run end. The shell's prompt comes next, so it gets a
// line of its own unless the standard message follows, which ends in a line end itself; the
// buffer is not changed.
static void finish_output(bool message_follows) {
  present();
  if (device.terminal.paint != nullptr) return;
  render_finish(screen, shadow, emit, !message_follows);
}

void use_device(const Device& d) {
  device = d;
  screen_reset(screen);
  shadow_reset(shadow);
  shadow.no_colour = d.terminal.no_colour != nullptr && d.terminal.no_colour();
  shadow.encoding = d.terminal.encoding != nullptr ? d.terminal.encoding() : encoding_utf8;
  shadow.colours = d.terminal.colours != nullptr ? d.terminal.colours() : colours_ecma;
  break_check = true;
  breaks_held = false;
  signal_pending = 0;
  repaint_pending = 0;
  stopped_by = StopCause::none;
  keys_reset(input);
  runtime::before_run_end = finish_output;
  runtime::before_text_read = take_signal;  // a setup file that never ends still obeys a signal
  runtime::during_file_wait = during_file_wait;
  runtime::file_wait_notice = show_wait_notice;
}

[[noreturn]] static void end_by_break(StopCause cause) {
  signal_pending = 0;
  break_check = false;
  stopped_by = cause;
  // A wait that a break ends leaves no line of its own behind.
  if (screen.notice_on) {
    screen_set_notice(screen, nullptr);
    present();
  }
  // The "^C" of DOS for the key and for the signal a terminal's own key sends.
  if (cause == StopCause::break_key || cause == StopCause::interrupt) {
    screen_put(screen, '^');
    screen_put(screen, 'C');
    screen_put(screen, 13);
    screen_put(screen, 10);
    present();
  }
  runtime::halt(255);
}

void break_run() { end_by_break(StopCause::break_key); }

StopCause stop_cause() { return stopped_by; }

// A signal ends the run: SIGINT as a break, the others without the "^C". While breaks are held
// it stays pending and the run goes on. (Windows reports a closed console, a logoff or a
// shutdown as SIGTERM.)
static void take_signal() {
  int sig = signal_pending;
  if (sig == 0 || breaks_held) return;
  end_by_break(sig == SIGINT    ? StopCause::interrupt
               : sig == SIGTERM ? StopCause::terminate
                                : StopCause::hang_up);
}

void hold_breaks() { breaks_held = true; }

// The bytes less every break key (3), moved up in place. Returns how many are left.
static int without_breaks(uint8_t* bytes, int n) {
  int kept = 0;
  for (int i = 0; i < n; ++i)
    if (bytes[i] != 3) bytes[kept++] = bytes[i];
  return kept;
}

// Takes what input is waiting, so a break key pressed since the last call is seen now, also
// one that a key read earlier brought along. Where a break ends nothing (break_check off) its
// key is dropped; the other keys stay for the next read.
static void poll_break() {
  for (;;) {
    uint8_t got[input_room_min * 4];
    int r = device.terminal.read(got, static_cast<int>(sizeof got), 0);
    if (r == input_interrupted) take_signal();
    if (r < 0) break;
    if (!break_check) r = without_breaks(got, r);
    keys_append(input, got, r);
    if (break_check && !breaks_held && std::memchr(got, 3, static_cast<size_t>(r)) != nullptr) break_run();
  }
  if (break_check && !breaks_held && keys_break_waiting(input)) break_run();
}

// Done at the start of each service: a signal ends the run at any of them.
static void enter() {
  take_signal();
  repaint_if_lost();
}

// Done at the start of each read or write: a break key pressed since shows now.
static void enter_output() {
  enter();
  if (break_check) poll_break();
}

void check_break() { enter_output(); }

// At each try of a wait for a held file: a signal or a break key is taken as at a console
// call, and the key leaves the console even where it ends nothing.
static void during_file_wait() {
  enter();
  poll_break();
}

// What a wait for a held file waits for, on the bottom row until it ends (line nullptr): drawn
// as every cell is, in the terminal's own encoding and colours, and again at a repaint.
static void show_wait_notice(const char* line) {
  screen_set_notice(screen, line);
  present();
}

void write_text(const void* chars, size_t n) {
  enter_output();
  const uint8_t* p = static_cast<const uint8_t*>(chars);
  for (size_t i = 0; i < n; ++i) screen_put(screen, p[i]);
  present();
}

void write_line_end() { write_text("\r\n", 2); }

void clear_screen() {
  enter_output();
  screen_clear(screen);
  present();
}

void move_cursor(int column, int row) {
  enter();
  screen_move(screen, column, row);
  present();
}

void set_text_colour(uint8_t colour) {
  enter();
  screen_set_text_colour(screen, colour);
}

void set_background(uint8_t colour) {
  enter();
  screen_set_background(screen, colour);
}

uint8_t* text_buffer() { return screen.cells; }

void refresh() {
  enter_output();
  present();
}

const Screen& screen_model() { return screen; }

// The terminal's read for the key decoder. Woken without a signal: the screen was lost while
// the key was awaited; it is drawn again and the wait goes on.
static int read_input(uint8_t* bytes, int room, int wait_ms) {
  for (;;) {
    int r = device.terminal.read(bytes, room, wait_ms);
    if (r != input_interrupted || signal_pending != 0 || repaint_pending == 0) return r;
    repaint_if_lost();
  }
}

uint8_t read_key() {
  enter_output();
  if (input.scan_owed) {
    input.scan_owed = false;
    return input.scan;
  }
  uint8_t ch = 0, scan = 0;
  int r = decode_key(input, read_input, &ch, &scan);
  if (r == input_interrupted) take_signal();
  if (r != 0) end_by_break(StopCause::input_end);  // end of input or a lost terminal
  if (ch == 3 && break_check && !breaks_held) break_run();
  if (ch == 0) {
    input.scan_owed = true;
    input.scan = scan;
  }
  return ch;
}

void tone_on(uint16_t freq_hz) {
  enter();
  if (freq_hz > 18) device.speaker.tone_on(freq_hz);
}

void tone_off() {
  enter();
  device.speaker.tone_off();
}

void pause(uint16_t pause_ms) {
  enter();
  if (pause_ms == 0) return;
  if (!device.clock.sleep_ms(pause_ms)) take_signal();
}

Date get_date() {
  enter();
  DateTime now{};
  device.clock.now(&now);
  return {now.year, now.month, now.day, now.day_of_week};
}

Time get_time() {
  enter();
  DateTime now{};
  device.clock.now(&now);
  return {now.hour, now.minute, now.second, now.hundredths};
}

bool find_entry(const char* name, uint8_t mask, runtime::OpenAccount* account) {
  enter();
  char path[runtime::host_path_max];
  int held = runtime::at_current;
  int16_t code = runtime::resolve_dos_name(name, false, path, sizeof path, &held, account);
  if (code == runtime::io_file_not_found || code == runtime::io_path_not_found) return false;
  if (code != 0) {
    runtime::set_io_error(code);
    return false;
  }
  // What the name leads to, by the walk that opens it: a trusted link is followed, another's is
  // a refusal.
  const char* slash = std::strrchr(path, '/');
  int kind = runtime::kind_in(held, slash == nullptr ? path : slash + 1);
  runtime::let_go(held);
  if (kind < 0 && !runtime::host_error_is_absent(-kind)) {
    runtime::set_io_error(runtime::host_error_code(-kind, runtime::HostOp::open));
    return false;
  }
  switch (kind) {
    case runtime::entry_file: return true;  // an ordinary file matches every mask
    case runtime::entry_directory: return (mask & attr_directory) != 0;
    case runtime::entry_other: return (mask & attr_system) != 0;  // devices, pipes, sockets
    default: return false;
  }
}

}  // namespace console

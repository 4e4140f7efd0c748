/*
 * Runs Torvane's real body on an in-memory console and counts the bytes it writes between two
 * moments of the run. Hooks around the file table and the run end fill start_mark and end_mark,
 * which all the functions here share, so only one run can be measured at a time. run_torvane_in
 * clears the marks, installs the hooks, runs the program and puts the file table, output and
 * run-end hook back. Its two callers then check which marks were taken, subtract their byte
 * positions and have ideal_encoding work out the figure to compare with.
 */
#include "bench/traffic.h"

#include <unistd.h>

#include <cstring>

#include "console/console.h"
#include "console/screen.h"
#include "logon/logon_run.h"
#include "runtime/file_ops.h"
#include "runtime/run_end.h"
#include "testkit/console_state.h"
#include "testkit/memory_device.h"

namespace bench {

namespace {

// A moment of the run: output written so far and the screen as the console held it.
struct Mark {
  bool taken;
  // A position in the console's whole output, so the difference of two marks is what was written
  // between them.
  long output_bytes;
  // A copy, because the run goes on changing the live text buffer after the mark.
  uint8_t cells[console::screen_bytes];
  int column, row;
};

// Set only while a run is on; take and note_file_op use it unchecked, so it must be set before the
// hooks go in and cleared after the file table is back.
console::MemoryConsole* memory = nullptr;
Mark start_mark, end_mark;
void (*console_finish)(bool) = nullptr;

void take(Mark& m) {
  m.taken = true;
  m.output_bytes = static_cast<long>(memory->output.size());
  std::memcpy(m.cells, console::text_buffer(), sizeof m.cells);
  m.column = console::cursor_column();
  m.row = console::cursor_row();
}

// The run end's console flush, with the moment before it marked: nothing the run shows comes later.
void mark_then_finish(bool message_follows) {
  // The first taker wins: when the panel's end was marked already, this later call leaves it
  // alone.
  if (!end_mark.taken) take(end_mark);
  console_finish(message_follows);
}

// The exit handler calls the hook it replaced when it is done: the end of the error panel.
void mark_panel_end() {
  if (!end_mark.taken) take(end_mark);
}

// The first file operation after a key was taken: the screen before anything the key caused.
runtime::FileOps host_ops = runtime::host_file_ops;
void note_file_op() {
  // File operations before the first key don't count, and later ones don't move the mark. The
  // wrappers below call this before the real operation, so the mark also precedes one that fails.
  if (!start_mark.taken && memory->key_pos > 0) take(start_mark);
}
int op_open(int at, const char* p, int m) { note_file_op(); return host_ops.open(at, p, m); }
int op_close(int h) { note_file_op(); return host_ops.close(h); }
long op_read_at(int h, void* b, size_t n, int64_t o) { note_file_op(); return host_ops.read_at(h, b, n, o); }
long op_write_at(int h, const void* b, size_t n, int64_t o) { note_file_op(); return host_ops.write_at(h, b, n, o); }
int64_t op_size(int h) { note_file_op(); return host_ops.size(h); }
int op_truncate(int h, int64_t l) { note_file_op(); return host_ops.truncate(h, l); }
int op_sync(int h) { note_file_op(); return host_ops.sync(h); }
int op_sync_dir(int p) { note_file_op(); return host_ops.sync_dir(p); }
int op_try_lock(int h) { note_file_op(); return host_ops.try_lock(h); }
int op_unlock(int h) { note_file_op(); return host_ops.unlock(h); }
int op_hold(int at, const char* n, runtime::EntryInfo* i) { note_file_op(); return host_ops.hold(at, n, i); }
int op_names(int h) { note_file_op(); return host_ops.names(h); }
int op_kind(int at, const char* p) { note_file_op(); return host_ops.kind(at, p); }
int op_list_dir(int p, void (*each)(void*, const char*), void* ctx) {
  note_file_op();
  return host_ops.list_dir(p, each, ctx);
}

std::string run_message;
void keep_message(const char* bytes, int n) { run_message.append(bytes, static_cast<size_t>(n)); }

// Runs Torvane's body in dir on the in-memory console with these keys; marks as above.
bool run_torvane_in(const std::string& dir, const char* keys, console::MemoryConsole& m, std::string& failure) {
  char saved[1024];
  // Failing here returns before anything is installed, so there is nothing to put back.
  if (getcwd(saved, sizeof saved) == nullptr || chdir(dir.c_str()) != 0) {
    failure = "cannot enter " + dir;
    return false;
  }
  start_mark.taken = false;
  end_mark.taken = false;
  m.keep_output = true;
  m.keys = keys;
  // A fixed start time keeps the output of repeated runs comparable.
  m.start = {2026, 12, 20, 0, 0, 7, 0, 0};
  memory = &m;
  host_ops = runtime::file_ops;
  runtime::file_ops = {.open = op_open, .close = op_close, .read_at = op_read_at, .write_at = op_write_at, .size = op_size,
                       .truncate = op_truncate, .sync = op_sync, .sync_dir = op_sync_dir, .try_lock = op_try_lock, .unlock = op_unlock, .kind = op_kind,
                       .list_dir = op_list_dir,
                       .lock_held = runtime::host_file_ops.lock_held, .may_create = runtime::host_file_ops.may_create,
                       .read_link = runtime::host_file_ops.read_link,
                       .hold = op_hold, .names = op_names};
  auto saved_output = runtime::standard_output;
  runtime::standard_output = keep_message;
  run_message.clear();

  console::use_memory_console(m);
  // Read after the console is attached, since attaching a device sets before_run_end to the
  // console's own flush; saved earlier, it would be a stale hook.
  console_finish = runtime::before_run_end;
  runtime::before_run_end = mark_then_finish;
  runtime::exchange_hook(mark_panel_end);
  runtime::run_program(logon::run_torvane);

  runtime::before_run_end = console_finish;
  runtime::standard_output = saved_output;
  runtime::file_ops = host_ops;
  memory = nullptr;
  if (chdir(saved) != 0) {
    failure = "cannot go back to the starting directory";
    return false;
  }
  return true;
}

}  // namespace

void banner_traffic(const std::string& bbs_dir, Traffic& t) {
  t = {};
  static console::MemoryConsole m;
  m = {};
  // No keys: the first read finds the input ended, so the run stops right at the first question.
  if (!run_torvane_in(bbs_dir, "", m, t.failure)) return;
  // A start mark would mean that a key was taken, so the run got past the question.
  if (!end_mark.taken || start_mark.taken) {
    t.failure = "the run did not stop at the first question";
    return;
  }
  t.bytes = end_mark.output_bytes;
  t.finish_bytes = static_cast<long>(m.output.size()) - end_mark.output_bytes;
  t.run_bytes = static_cast<long>(m.output.size());
  Frame after{end_mark.cells, end_mark.column, end_mark.row};
  t.ideal = ideal_encoding(nullptr, after);
}

void error_panel_traffic(const std::string& bbs_dir, Traffic& t) {
  t = {};
  static console::MemoryConsole m;
  m = {};
  if (!run_torvane_in(bbs_dir, "Y", m, t.failure)) return;
  if (!start_mark.taken || !end_mark.taken || end_mark.output_bytes <= start_mark.output_bytes) {
    t.failure = "no error panel was drawn";
    return;
  }
  // With marks at 3000 and 5200 and 5210 bytes in all, this gives 2200, finish_bytes 10 and
  // run_bytes 5210.
  t.bytes = end_mark.output_bytes - start_mark.output_bytes;
  t.finish_bytes = static_cast<long>(m.output.size()) - end_mark.output_bytes;
  t.run_bytes = static_cast<long>(m.output.size());
  Frame before{start_mark.cells, start_mark.column, start_mark.row};
  Frame after{end_mark.cells, end_mark.column, end_mark.row};
  t.ideal = ideal_encoding(&before, after);
}

}  // namespace bench

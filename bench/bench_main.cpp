// make bench: every measurement side by side in one run, printed as one table and written to
// results.md in the build tree (make bench-results copies it to the committed bench/results.md).
// Usage: rg_bench [--out FILE] [Google Benchmark flags]
//                          rg_bench --shift-once LASTON  (the shift alone, for strace -c)
#include <ftw.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "bench/micro.h"
#include "bench/program_runs.h"
#include "bench/shift_calls.h"
#include "bench/sync_cost.h"
#include "bench/traffic.h"

namespace {

using namespace bench;

// Paths fixed when the bench is compiled. The programs under test, the default results file and
// the disk-backed work directory lie below build_dir; source_dir serves to find the demo script.
const std::string build_dir = RG_BENCH_BUILD_DIR;
const std::string source_dir = RG_BENCH_SOURCE_DIR;

// The limit for rows 1a and 1b. The table's target column spells out "< 5 ms" by hand, so a change
// here needs the same change in measure_waiting.
constexpr double wait_target_ms = 5;
// Checked as bytes sent over ideal bytes. The "<= 1.15 x ideal" texts in measure_traffic and the
// limits text are written out separately and must follow this value.
constexpr double traffic_target = 1.15;
// A whole run against its own binary's --version started the same way in the same run.
constexpr double kelpward_run_ratio = 2.5;
// limits_text and the target column of rows 4a and 4b format both run ratios from these constants,
// so they follow a change by themselves.
constexpr double torvane_run_ratio = 2.5;
// Calls of the shift beyond its one write a record: one 64 KiB read per 712 records, rounded up.
constexpr double shift_calls_per_record = 1.01;
// The label of row 3d writes this count and its size as plain text: 1,000,000 records of 92 bytes
// are 92 MB.
constexpr int shift_long_records = 1000000;
constexpr int shift_long_runs = 3;
// In KiB, the unit of the figures it is compared with: 4 * 1024 is the 4096 KiB shown in the
// target column of rows 4c and 4d.
constexpr long memory_target_kib = 4 * 1024;
// Taken off each Kelpward wall time before the median, so the ratio to --version covers work and
// not the fixed pauses. If Kelpward's pauses change, this has to change with them.
constexpr double kelpward_pauses_ms = 230;  // pause 130 ms, then a 100 ms tone
// Shared by the whole runs of rows 4 and the sync runs of rows 6. The method text names 15 in
// words and does not follow this constant.
constexpr int whole_runs = 15;
// The length of the measured window, not of the whole delay: settle_ms is added on top when the
// key step is built.
constexpr int wait_for_key_ms = 5000;
constexpr int settle_ms = 100;

// ---- files -------------------------------------------------------------------------------------

bool write_file(const std::string& path, const std::string& bytes) {
  // Binary mode and an explicit length, so the data files come back byte for byte, zero bytes
  // included.
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose comes first in the condition so that the file is closed even after a short write. Its
  // result counts too, since buffered bytes may reach the file, or fail to, only at the close.
  return std::fclose(f) == 0 && ok;
}

// Callback for nftw. A non-zero return ends the walk, so the first entry that cannot be removed
// stops the deletion there.
int remove_entry(const char* path, const struct stat*, int, FTW*) { return std::remove(path); }
// FTW_DEPTH visits the contents before their directory, which remove can delete only once it is
// empty. FTW_PHYS reports symbolic links themselves, so a link is removed and its target left
// alone. At most 16 directories are held open at a time.
void remove_tree(const std::string& path) { nftw(path.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS); }

// A sample BBS made by the demo script, its files kept so each run starts from the same state.
struct Bbs {
  // These two are directory paths; the four strings below them hold the contents of files, not
  // their names.
  std::string main, data;
  std::string renegade, setup, history, laston;
};

// Fills b in a fixed order: the script makes the tree, LASTON.DAT is replaced by one of the wanted
// number of callers, and only then are the files read in. The snapshot that restore writes back
// therefore already holds that many records.
bool make_bbs(const std::string& dir, int callers, Bbs& b) {
  std::string command = "'" + source_dir + "/tools/make-demo-bbs.sh' '" + dir + "' >/dev/null";
  if (std::system(command.c_str()) != 0) return false;
  b.main = dir;
  b.data = dir + "/DATA";
  if (!write_laston(b.data + "/LASTON.DAT", callers)) return false;
  b.renegade = file_bytes(b.main + "/RENEGADE.DAT");
  b.setup = file_bytes(b.main + "/TORVANE.CFG");
  b.history = file_bytes(b.data + "/HISTORY.DAT");
  b.laston = file_bytes(b.data + "/LASTON.DAT");
  // An empty snapshot counts as a failure for these three files. The contents of TORVANE.CFG are
  // not part of the check.
  return !b.renegade.empty() && !b.history.empty() && !b.laston.empty();
}

// Puts the sample back to its snapshot before a run, since a run changes the files it works on.
// With with_history false, HISTORY.DAT is deleted instead of rewritten, which is how the bench
// provokes Torvane's error path.
bool restore(const Bbs& b, bool with_history) {
  // Without this an earlier failed run's log would still be there, and the run of row 6c would not
  // have to create a new one.
  std::remove((b.main + "/ERROR.LOG").c_str());
  bool ok = write_file(b.main + "/RENEGADE.DAT", b.renegade) && write_file(b.main + "/TORVANE.CFG", b.setup) &&
            write_file(b.data + "/LASTON.DAT", b.laston);
  if (with_history) return ok && write_file(b.data + "/HISTORY.DAT", b.history);
  std::remove((b.data + "/HISTORY.DAT").c_str());
  return ok;
}

// ---- the table ---------------------------------------------------------------------------------

struct Row {
  // Finished text, cell by cell. number doubles as the sort key, and met is compared with
  // verdict(false) at the end of main to decide the exit status.
  std::string number, measure, measured, reference, target, met;
};

// Shared by the measure functions, which append to both and return nothing. main turns them into
// the table and the notes after the last measurement.
std::vector<Row> rows;
std::vector<std::string> notes;

// f must hold exactly one conversion for a double, such as "%.3f ms". Output beyond 63 characters
// is cut off.
std::string format(const char* f, double v) {
  char text[64];
  std::snprintf(text, sizeof text, f, v);
  return text;
}

// The failing text is also the mark main looks for, so the outcome of a row must be made with this
// function and not typed by hand.
std::string verdict(bool ok) { return ok ? "yes" : "**no**"; }

// Takes a copy because it sorts. An odd count gives the middle value, an even one the mean of the
// middle two: {4, 1, 3, 2} gives (2 + 3) / 2 = 2.5. An empty list gives -1, a value no duration
// can have.
double median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Gives -1 for an empty list, as median does, so callers must rule out empty lists where the
// figure would mislead.
double minimum(const std::vector<double>& v) { return v.empty() ? -1 : *std::min_element(v.begin(), v.end()); }

// Sorts the shared rows in place, comparing the numbers as text. That puts 3d, measured after the
// rows 5, back behind 3c, and holds while the leading number has one digit: "10a" would sort
// before "2a".
std::string table_text() {
  // In the order of their numbers, whatever order they were measured in.
  std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.number < b.number; });
  std::string t = "| # | Measure | Measured | Ideal / reference | Target | Met |\n";
  t += "|---|---|---|---|---|---|\n";
  for (const Row& r : rows)
    t += "| " + r.number + " | " + r.measure + " | " + r.measured + " | " + r.reference + " | " + r.target + " | " +
         r.met + " |\n";
  return t;
}

// ---- the measurements --------------------------------------------------------------------------

std::string torvane() { return build_dir + "/torvane"; }
std::string kelpward() { return build_dir + "/kelpward"; }

// One scripted key: once text has appeared in the output, Y is sent delay_ms later. settle is the
// time after the question at which the first CPU sample is taken, so it must be smaller than the
// delay.
KeyStep key_after(const char* text, int delay_ms, int settle = 0) { return {text, delay_ms, "Y", settle}; }

// Compares runs that leave the second question waiting with runs that answer at once. A held run
// that fails ends the measurement with a note and no rows 1; a quick run that fails is merely left
// out of the list.
void measure_waiting(const Bbs& bbs) {
  std::fprintf(stderr, "waiting: two runs that hold the second answer back %d ms, five that answer at once\n",
               wait_for_key_ms);
  std::vector<double> held_cpu, window_cpu, window_ms, quick_cpu;
  for (int i = 0; i < 2; ++i) {
    restore(bbs, true);
    // The second key goes 5000 + 100 = 5100 ms after its question and the first sample is taken at
    // 100 ms, which leaves a window of 5000 ms free of the work of drawing the question.
    ProgramRun run{torvane(), bbs.main,
                   {key_after("localy?", 0), key_after("files?", wait_for_key_ms + settle_ms, settle_ms)}, false, 20000};
    ProgramResult r;
    run_in_pty(run, r);
    // The check on the step count also guards the reads of steps[1] below.
    if (!r.failure.empty() || r.exit_status != 0 || r.steps.size() != 2) {
      notes.push_back("waiting run failed: " + r.failure + " (exit " + std::to_string(r.exit_status) + ")");
      return;
    }
    held_cpu.push_back(r.cpu_ms);
    window_cpu.push_back(r.steps[1].wait_cpu_ms);
    window_ms.push_back(r.steps[1].wait_ms);
  }
  for (int i = 0; i < 5; ++i) {
    restore(bbs, true);
    ProgramRun run{torvane(), bbs.main, {key_after("localy?", 0), key_after("files?", 0)}, false, 20000};
    ProgramResult r;
    run_in_pty(run, r);
    if (r.failure.empty() && r.exit_status == 0) quick_cpu.push_back(r.cpu_ms);
  }
  // The larger of the two CPU figures is judged, so one good run cannot hide a bad one. The window
  // shown beside it is the shorter of the two.
  double window = *std::max_element(window_cpu.begin(), window_cpu.end());
  rows.push_back({"1a", "CPU while the second question waits 5 s (schedstat of the child over the wait)",
                  format("%.3f ms", window), format("%.0f ms window", minimum(window_ms)), "< 5 ms",
                  verdict(window < wait_target_ms)});
  // The least disturbed run of each kind; run-to-run noise of a whole run is some tenths of a ms.
  double difference = minimum(held_cpu) - minimum(quick_cpu);
  rows.push_back({"1b", "Same, as wait4 CPU of a 5 s-wait run minus a run answered at once (fastest of each)",
                  format("%.3f ms", difference),
                  format("%.2f ms", minimum(held_cpu)) + " − " + format("%.2f ms", minimum(quick_cpu)), "< 5 ms",
                  verdict(difference < wait_target_ms)});
}

// Captures both screens in-process first, sets them against their ideals, then repeats the two
// runs through a pty to confirm the counts.
void measure_traffic(const Bbs& bbs) {
  std::fprintf(stderr, "traffic: banner and error panel, in-process and through a pseudo-terminal\n");
  restore(bbs, true);
  Traffic banner;
  banner_traffic(bbs.main, banner);
  // The missing HISTORY.DAT makes the next run fail, and that failure draws the panel being
  // measured.
  restore(bbs, false);
  Traffic panel;
  error_panel_traffic(bbs.main, panel);
  // The entries refer to the two captures above and copy nothing, so banner and panel must outlive
  // this array.
  const struct { const char* number; const char* name; const Traffic& t; } cases[] = {
      {"2a", "Terminal bytes: banner and first question", banner},
      {"2b", "Terminal bytes: error panel (history.dat missing)", panel},
  };
  for (const auto& c : cases) {
    // A failed capture still gets its row, marked as not met, so it shows in the table and in the
    // exit status.
    if (!c.t.failure.empty()) {
      rows.push_back({c.number, c.name, "failed: " + c.t.failure, "", "<= 1.15 x ideal", verdict(false)});
      continue;
    }
    // Above 1 means more bytes than the ideal: 1100 sent against an ideal of 1000 is 1.100 x and
    // passes.
    double ratio = static_cast<double>(c.t.bytes) / static_cast<double>(c.t.ideal.total);
    char reference[160];
    std::snprintf(reference, sizeof reference, "%ld B (glyphs %ld, SGR %ld, moves %ld, erase %ld)", c.t.ideal.total,
                  c.t.ideal.glyphs, c.t.ideal.colours, c.t.ideal.moves, c.t.ideal.clear);
    rows.push_back({c.number, c.name, std::to_string(c.t.bytes) + " B = " + format("%.3f x", ratio), reference,
                    "<= 1.15 x ideal", verdict(ratio <= traffic_target)});
  }

  // The same bytes through a real pseudo-terminal: the first key held back until output is still.
  // Standard error apart, as the in-process capture holds the console's bytes alone: the failure
  // line after the panel names the bench tree's path, so its length is the machine's.
  restore(bbs, true);
  ProgramResult pty_banner;
  // The last argument asks for standard error to be kept apart from the pty output; the empty
  // string before it is the program argument, unused here.
  run_in_pty({torvane(), bbs.main, {key_after("localy?", 300), key_after("files?", 0)}, false, 20000, "", true},
             pty_banner);
  restore(bbs, false);
  ProgramResult pty_panel;
  // Only one key is scripted, because without HISTORY.DAT the run ends in the error panel and the
  // second question is not expected.
  run_in_pty({torvane(), bbs.main, {key_after("localy?", 300)}, false, 20000, "", true}, pty_panel);
  // The tests for empty steps guard the steps[0] reads below, and the in-process captures must
  // have worked too, as they supply the figures to compare with.
  if (pty_banner.failure.empty() && pty_panel.failure.empty() && !pty_banner.steps.empty() &&
      !pty_panel.steps.empty() && banner.failure.empty() && panel.failure.empty()) {
    long pty_before_key = pty_banner.steps[0].output_bytes;
    // What follows the first key is the whole output less what had arrived when that key was sent.
    long pty_after_key = static_cast<long>(pty_panel.output.size()) - pty_panel.steps[0].output_bytes;
    // The in-process error run is split at the same point by taking off the banner's bytes, since
    // both runs draw the same screen up to the first key. A run of 3000 bytes with a banner of
    // 2000 leaves 1000.
    long memory_after_key = panel.run_bytes - banner.bytes;
    // Exact equality, with no tolerance: both sides count the same byte stream.
    bool same = pty_before_key == banner.bytes && pty_after_key == memory_after_key;
    rows.push_back({"2c", "Cross-check through a pty: bytes before the first key / after it in the error run",
                    std::to_string(pty_before_key) + " B / " + std::to_string(pty_after_key) + " B",
                    "in-process " + std::to_string(banner.bytes) + " B / " + std::to_string(memory_after_key) + " B",
                    "equal", verdict(same)});
    notes.push_back("Row 2c counts what standard output sends the pty, as the in-process capture does; the "
                    "failure line after the panel went to standard error apart (" +
                    std::to_string(pty_panel.errors.size()) + " B here, its length that of the bench tree's path).");
  } else {
    notes.push_back("pty cross-check failed: " + pty_banner.failure + " " + pty_panel.failure);
  }
  if (banner.failure.empty() && panel.failure.empty())
    notes.push_back("Traffic rows 2a/2b leave out what the run end writes afterwards to hand the terminal back "
                    "(scroll region and colours reset, cursor placed): " +
                    std::to_string(banner.finish_bytes) + " B after the banner run, " +
                    std::to_string(panel.finish_bytes) + " B after the panel.");
}

// strace -c of the shift alone: the calls one more record costs, from two file sizes.
bool strace_counts(const std::string& path, int records, long& pread, long& pwrite, long& seeks) {
  // The file is written before strace starts, in this process, so making it adds nothing to the
  // counts.
  if (!write_laston(path, records)) return false;
  std::string out = path + ".strace";
  // Runs this same program again in its --shift-once mode, which main handles before any other
  // set-up.
  std::string self = build_dir + "/rg_bench";
  // The summary goes to its own file through -o, so the output of the traced process can be thrown
  // away. A non-zero status is taken as strace being unavailable.
  std::string command = "strace -c -o '" + out + "' '" + self + "' --shift-once '" + path + "' >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return false;
  // A call that was not made has no line in the summary, so its count has to start at zero.
  pread = pwrite = seeks = 0;
  std::string text = file_bytes(out);
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    // Lets a last line without a newline be read like the others.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    char name[64] = {};
    double percent, seconds;
    // The header and the dashed rules do not begin with four numbers and are skipped. A line such
    // as "98.10 0.012 1 10000 pwrite64" gives calls = 10000.
    long per_call, calls;
    // "% time  seconds  usecs/call  calls  [errors]  syscall"
    if (std::sscanf(line.c_str(), "%lf %lf %ld %ld", &percent, &seconds, &per_call, &calls) != 4) continue;
    // The errors column is filled only for some calls, so the name is found as the text after the
    // last space and not by counting columns. The totals line parses too, but its name matches
    // none of the three.
    size_t last = line.find_last_of(' ');
    std::snprintf(name, sizeof name, "%s", line.c_str() + last + 1);
    if (std::strcmp(name, "pread64") == 0) pread = calls;
    if (std::strcmp(name, "pwrite64") == 0) pwrite = calls;
    if (std::strcmp(name, "lseek") == 0) seeks = calls;
  }
  std::remove(out.c_str());
  return true;
}

// Counts the operations twice over: through the wrapped file table for each size, then through
// strace as an outside check.
void measure_shift(const std::string& work) {
  std::fprintf(stderr, "shift: file operations for 256 and 10000 records\n");
  // The row number is chosen by whether n is 256, so a further size would need a number of its
  // own.
  const int sizes[] = {256, 10000};
  const std::string limit = "<= " + format("%.2f", shift_calls_per_record) + " per record + c";
  for (int n : sizes) {
    ShiftCalls c;
    count_shift_calls(work + "/shift.dat", n, c);
    std::string name = "File operations of the last-caller shift, " + std::to_string(n) + " records";
    if (!c.failure.empty()) {
      rows.push_back({n == 256 ? "3a" : "3b", name, "failed: " + c.failure, "", limit, verdict(false)});
      continue;
    }
    char measured[160];
    std::snprintf(measured, sizeof measured, "%ld = %.4f x %ld (reads %ld, writes %ld, size %ld, other %ld)", c.calls,
                  static_cast<double>(c.calls) / static_cast<double>(c.records), c.records, c.reads, c.writes,
                  c.sizes, c.others);
    // The row passes only if the records were moved from the last down and the count fits. For 256
    // records the limit is 1.01 * 256 + 4 = 262.56, so 262 calls pass and 263 do not.
    rows.push_back({n == 256 ? "3a" : "3b", name, measured,
                    std::string("last-first order ") + (c.last_first ? "kept" : "BROKEN") + ", " +
                        format("%.0f us", c.elapsed_us),
                    limit, verdict(c.last_first && c.calls <= shift_calls_per_record * c.records + 4)});
  }
  long r1, w1, s1, r2, w2, s2;
  if (strace_counts(work + "/strace.dat", 256, r1, w1, s1) && strace_counts(work + "/strace.dat", 10000, r2, w2, s2)) {
    // Start-up costs the same at both sizes and drops out of the difference. With 256 writes and 1
    // read against 10,000 writes and 15 reads, 9758 extra calls over 9744 extra records give
    // 1.0014.
    double per_record = static_cast<double>((r2 + w2 + s2) - (r1 + w1 + s1)) / (10000 - 256);
    char measured[160];
    std::snprintf(measured, sizeof measured, "%.4f per record (pread64 %ld/%ld, pwrite64 %ld/%ld, lseek %ld/%ld)",
                  per_record, r1, r2, w1, w2, s1, s2);
    rows.push_back({"3c", "strace -c of the shift: extra calls per extra record (256 → 10,000)", measured,
                    "whole process, start-up included", "<= " + format("%.2f", shift_calls_per_record),
                    verdict(per_record <= shift_calls_per_record)});
  } else {
    // A note and not a row, so a machine without strace can still finish with all targets met.
    notes.push_back("strace cross-check not run (strace missing or not permitted here).");
  }
}

// The shift of a long list beside a plain copy of the same file, both ending in a sync, in dir.
void measure_long_shift(const std::string& dir, const std::string& where) {
  // Times the shift against a plain copy, which shows what the disk itself costs. The verdict
  // rests on the operation count alone; the times are there to be read.
  std::fprintf(stderr, "shift: %d records beside a copy of the file, %d of each, %s\n", shift_long_records,
               shift_long_runs, where.c_str());
  std::string path = dir + "/long.dat", copy = dir + "/long-copy.dat";
  ShiftCalls c;
  // The counting run is separate from the timed ones, so the counting wrappers add nothing to the
  // times.
  count_shift_calls(path, shift_long_records, c);
  std::vector<double> shift_ms, copy_ms;
  std::string failure = c.failure;
  for (int i = 0; i < shift_long_runs && failure.empty(); ++i) {
    // Written afresh each round because the previous shift has changed the file. The copy that
    // follows reads the file as the shift left it.
    if (!write_laston(path, shift_long_records)) failure = "cannot write " + path;
    double ms = -1;
    // A negative time signals failure. The first failure ends the loop, and the -1 pushed with it
    // never reaches a median, because the function returns with a failed row first.
    if (failure.empty() && (ms = timed_shift(path)) < 0) failure = "the shift failed";
    shift_ms.push_back(ms);
    if (failure.empty() && (ms = timed_copy(path, copy)) < 0) failure = "the copy failed";
    copy_ms.push_back(ms);
  }
  // Both files go before the result is looked at, so a failure does not leave them on the disk
  // either.
  std::remove(path.c_str());
  std::remove(copy.c_str());
  std::string name = "The shift of 1,000,000 records (92 MB) with its sync at the close, median of " +
                     std::to_string(shift_long_runs);
  if (!failure.empty()) {
    rows.push_back({"3d", name, "failed: " + failure, "", "(calls as 3a)", verdict(false)});
    return;
  }
  double shift = median(shift_ms), plain = median(copy_ms);
  char measured[160];
  std::snprintf(measured, sizeof measured, "%.0f ms, %.4f calls per record (reads %ld, writes %ld)", shift,
                static_cast<double>(c.calls) / static_cast<double>(c.records), c.reads, c.writes);
  rows.push_back({"3d", name, measured,
                  "a copy in 64 KiB blocks + fdatasync: " + format("%.0f ms", plain) + " (shift " +
                      format("%.1f x", shift / plain) + "), " + where,
                  "<= " + format("%.2f", shift_calls_per_record) + " calls per record",
                  verdict(c.last_first && c.calls <= shift_calls_per_record * c.records + 4)});
}

// Alternates Kelpward and Torvane, each after its own --version, so drift in the machine's speed
// falls on all four series alike. Peak memory comes from two further runs at the end.
void measure_whole_runs(const Bbs& bbs, const std::string& work) {
  std::fprintf(stderr, "whole runs: Kelpward and Torvane (Y, Y, 256 callers), %d each, each after its --version\n",
               whole_runs);
  std::string empty = work + "/kelpward";
  // Kelpward works in a directory of its own, apart from the sample BBS.
  mkdir(empty.c_str(), 0755);
  std::vector<double> kelpward_wall, kelpward_cpu, torvane_wall, torvane_cpu, kelpward_start, torvane_start;
  long kelpward_maxrss = 0, torvane_maxrss = 0;
  // The baseline: the same binary's --version through the same pty and harness, just before the
  // run it is compared with, so both see the machine as it is at that moment.
  auto version_ms = [](const std::string& program, const std::string& dir, std::vector<double>& into) {
    ProgramResult v;
    ProgramRun run{program, dir, {}, false, 20000};
    run.argument = "--version";
    run_in_pty(run, v);
    // Failed baselines are dropped rather than counted as times, so the four series can differ in
    // length.
    if (v.failure.empty() && v.exit_status == 0) into.push_back(v.wall_ms);
  };
  for (int i = 0; i < whole_runs; ++i) {
    version_ms(kelpward(), empty, kelpward_start);
    // Each run starts without the record file of the one before, so the file is created anew every
    // time.
    std::remove((empty + "/laston.dat").c_str());
    ProgramResult r;
    run_in_pty({kelpward(), empty, {}, false, 20000}, r);
    if (r.failure.empty() && r.exit_status == 0) {
      // A wall time of 233.1 ms, for example, enters the list as 3.1 ms.
      kelpward_wall.push_back(r.wall_ms - kelpward_pauses_ms);
      kelpward_cpu.push_back(r.cpu_ms);
      kelpward_maxrss = std::max(kelpward_maxrss, r.maxrss_kib);
    }
    version_ms(torvane(), bbs.main, torvane_start);
    restore(bbs, true);
    run_in_pty({torvane(), bbs.main, {key_after("localy?", 0), key_after("files?", 0)}, false, 20000}, r);
    if (r.failure.empty() && r.exit_status == 0) {
      torvane_wall.push_back(r.wall_ms);
      torvane_cpu.push_back(r.cpu_ms);
      torvane_maxrss = std::max(torvane_maxrss, r.maxrss_kib);
    }
  }
  const std::vector<double>* all[] = {&kelpward_wall, &torvane_wall, &kelpward_start, &torvane_start};
  bool too_few = false;
  // whole_runs / 2 is 7 in integer division, so fewer than 7 good runs out of 15 in a series count
  // as too few.
  for (const std::vector<double>* v : all) too_few = too_few || v->size() < whole_runs / 2;
  if (too_few) {
    notes.push_back("whole runs failed too often: Kelpward " + std::to_string(kelpward_wall.size()) + ", Torvane " +
                    std::to_string(torvane_wall.size()) + ", --version " + std::to_string(kelpward_start.size()) +
                    " and " + std::to_string(torvane_start.size()) + " of " + std::to_string(whole_runs));
    // A thin series still gives rows beside the note. An empty one does not: its median would be
    // -1 and the ratio meaningless.
    for (const std::vector<double>* v : all)
      if (v->empty()) return;
  }
  const struct {
    const char* number;
    std::string name;
    const std::vector<double>& wall;
    const std::vector<double>& cpu;
    const std::vector<double>& start;
    double limit;
  } runs[] = {
      {"4a", "Kelpward wall time minus its 230 ms of pauses and tone", kelpward_wall, kelpward_cpu, kelpward_start,
       kelpward_run_ratio},
      {"4b", "Torvane wall time, answers Y, Y, laston.dat of 256 records (no pauses)", torvane_wall, torvane_cpu,
       torvane_start, torvane_run_ratio},
  };
  for (const auto& w : runs) {
    // Ratio of the two medians, not the median of paired ratios: 3.2 ms against 2.0 ms is 1.60 x.
    double ratio = median(w.wall) / median(w.start);
    rows.push_back({w.number, w.name + ", median of " + std::to_string(w.wall.size()) + ", against its --version",
                    format("%.2f ms = ", median(w.wall)) + format("%.2f x", ratio),
                    "--version " + format("%.2f ms", median(w.start)) + "; run min " + format("%.2f ms", minimum(w.wall)) +
                        ", CPU " + format("%.2f ms", median(w.cpu)),
                    "<= " + format("%.1f x", w.limit), verdict(ratio <= w.limit)});
  }

  // Peak memory from a traced run: the child's own high-water mark as it exits.
  ProgramResult kp, tp;
  std::remove((empty + "/laston.dat").c_str());
  // The true turns tracing on, which is needed to read the peak at the exit stop. The stops take
  // time, so this run is kept out of the timed lists.
  run_in_pty({kelpward(), empty, {}, true, 20000}, kp);
  restore(bbs, true);
  run_in_pty({torvane(), bbs.main, {key_after("localy?", 0), key_after("files?", 0)}, true, 20000}, tp);
  const struct { const char* number; const char* name; const ProgramResult& r; long maxrss; } peaks[] = {
      {"4c", "Kelpward peak resident memory (VmHWM at exit)", kp, kelpward_maxrss},
      {"4d", "Torvane peak resident memory (VmHWM at exit), Y, Y, 256 records", tp, torvane_maxrss},
  };
  for (const auto& p : peaks) {
    // A peak of zero means none was read and is treated as a failure, since it would otherwise
    // pass the limit.
    bool ok = p.r.failure.empty() && p.r.peak_rss_kib > 0;
    rows.push_back({p.number, p.name, ok ? std::to_string(p.r.peak_rss_kib) + " KiB" : "failed: " + p.r.failure,
                    "wait4 ru_maxrss " + std::to_string(p.maxrss) + " KiB", "< 4096 KiB",
                    verdict(ok && p.r.peak_rss_kib < memory_target_kib)});
  }
  notes.push_back("Peak memory is judged on VmHWM from /proc/PID/status, read at the child's exit stop under "
                  "ptrace. wait4's ru_maxrss (largest of the timed runs) is shown beside it: it can also count "
                  "resident pages of the forked harness image that the exec replaced.");
}

// The syncs before close, timed inside the file table, median of whole_runs runs of each kind.
void measure_syncs(const Bbs& bbs, const std::string& work, const std::string& where) {
  // Runs each kind of program body up to whole_runs times and reports the median time spent in
  // syncs. These rows have no limit, so their outcome is a dash.
  std::fprintf(stderr, "syncs: Torvane Y, Y (256 and 2,000 callers), a new ERROR.LOG, Kelpward; %s\n", where.c_str());
  std::string empty = work + "/kelpward-sync";
  mkdir(empty.c_str(), 0755);
  struct Kind {
    const char* number;
    std::string name;
    int callers;  // 0: a new ERROR.LOG; -1: Kelpward
  } kinds[] = {
      {"6a", "Syncs of a Torvane run, Y, Y, 256 callers: laston.dat + history.dat + renegade.dat", 256},
      {"6b", "Same, laston.dat of 2,000 callers", 2000},
      {"6c", "Syncs of a failed Torvane run: a new ERROR.LOG's directory + the log", 0},
      {"6d", "Syncs of a Kelpward run: the directory after the create + the record", -1},
  };
  for (const Kind& k : kinds) {
    // What the three lists hold depends on the kind: laston, history and renegade for a normal
    // Torvane run; directory, then log or record, for the other two, which leave third empty.
    std::vector<double> total, first, second, third;
    std::string failure;
    for (int i = 0; i < whole_runs && failure.empty(); ++i) {
      SyncCost c;
      if (k.callers < 0) {
        std::remove((empty + "/laston.dat").c_str());
        kelpward_sync_cost(empty, c);
        first.push_back(c.directory_ms);
        second.push_back(c.laston_ms);
      } else if (k.callers == 0) {
        // Removes HISTORY.DAT to make the run fail, and the old ERROR.LOG so that the log is
        // created again and its directory has to be synced.
        restore(bbs, false);
        error_log_sync_cost(bbs.main, c);
        first.push_back(c.directory_ms);
        second.push_back(c.log_ms);
      } else {
        restore(bbs, true);
        // restore has already written the 256 records of the snapshot; another size has to replace
        // them after it, not before.
        if (k.callers != 256) write_laston(bbs.data + "/LASTON.DAT", k.callers);
        torvane_sync_cost(bbs.main, c);
        first.push_back(c.laston_ms);
        second.push_back(c.history_ms);
        third.push_back(c.renegade_ms);
      }
      failure = c.failure;
      // Also pushed for a failed run, but the failure ends the loop and the figures are then not
      // used.
      total.push_back(c.total_ms);
    }
    if (!failure.empty()) {
      rows.push_back({k.number, k.name, "failed: " + failure, where, "(cost)", "—"});
      continue;
    }
    // Each part is a median of its own, so the parts need not add up to the median total printed
    // before them.
    std::string parts = k.callers > 0 ? format("%.3f", median(first)) + " + " + format("%.3f", median(second)) + " + " +
                                            format("%.3f", median(third)) + " ms"
                                      : format("%.3f", median(first)) + " + " + format("%.3f", median(second)) + " ms";
    rows.push_back({k.number, k.name + ", median of " + std::to_string(total.size()),
                    format("%.3f ms", median(total)) + " (" + parts + ")",
                    where + ", max " + format("%.3f ms", *std::max_element(total.begin(), total.end())), "(cost)",
                    "—"});
  }
  // Leaves the sample as the snapshot has it, after the last kinds changed or removed files.
  restore(bbs, true);
  notes.push_back("Rows 6: the time spent inside the file table's sync entries (fdatasync of each written file, "
                  "fsync of the directory after a create) of the real run bodies on the in-memory console, in a "
                  "directory of the build tree " + where + "; rows 4 ran on the tmpfs, where a sync costs nothing.");
}

// Takes the command line left over from main, so Google Benchmark's own flags reach it.
void measure_micro(int argc, char** argv) {
  std::fprintf(stderr, "micro: Google Benchmark\n");
  std::vector<MicroResult> results;
  run_micro_benchmarks(argc, argv, results);
  int k = 0;
  for (const MicroResult& m : results) {
    std::string number = "5";
    // Letters follow the order of the results: 5a, 5b and so on, which gives distinct letters for
    // up to 26 benchmarks.
    number += static_cast<char>('a' + k++);
    rows.push_back({number, m.name, format("%.0f ns", m.ns_per_call),
                    std::to_string(m.iterations) + " iterations", "(regressions)", "—"});
  }
}

// ---- the machine -------------------------------------------------------------------------------

std::string cpu_model() {
  // Takes the first processor's entry. From "model name\t: Example 3" it returns "Example 3": the
  // 2 skips the colon and the space after it. Where the system lists no such line, the name is
  // given as unknown.
  std::string text = file_bytes("/proc/cpuinfo");
  size_t at = text.find("model name");
  if (at == std::string::npos) return "unknown CPU";
  size_t colon = text.find(':', at), end = text.find('\n', at);
  if (colon == std::string::npos || end == std::string::npos) return "unknown CPU";
  return text.substr(colon + 2, end - colon - 2);
}

// Heads only the written document; the terminal gets the table and the notes without it.
std::string header() {
  char date[64];
  std::time_t now = std::time(nullptr);
  // gmtime and not localtime, to agree with the UTC in the format.
  std::strftime(date, sizeof date, "%Y-%m-%d %H:%M UTC", std::gmtime(&now));
  utsname u{};
  uname(&u);
  std::string h = "# Benchmarks\n\n";
  h += "Made by `make bench` (bench/bench_main.cpp) on " + std::string(date) + ": " +
       std::to_string(sysconf(_SC_NPROCESSORS_ONLN)) + " cores (" + cpu_model() + "), Linux " + u.release +
       ", Release build.\n\n";
  return h;
}

// Fixed text: run counts, delays and sizes named in it do not follow the constants at the top and
// have to be edited along with them.
const char* method_text =
    "## How each row is measured\n\n"
    "1. The real Torvane in a pseudo-terminal of 80 x 25 (forkpty), answering Y at once to the first question. "
    "1a: the child's on-CPU time from /proc/PID/schedstat, sampled 100 ms after the second question appeared "
    "and again 5 s later, just before the key goes. 1b: wait4 CPU (user + system) of whole runs, the fastest "
    "of two 5 s runs minus the fastest of five runs answered at once; whole runs differ by some tenths of a "
    "millisecond from run to run, so 1b is coarse and 1a the exact figure.\n"
    "2. Captured in-process: Torvane's run body on the in-memory console (testkit/memory_device.h) with "
    "keep_output, which records exactly the bytes the terminal device writes; row 2c shows the pty gives the "
    "same counts. The banner is every byte up to the first key wait; the panel is every byte from the first "
    "file operation after the key (the \"Yes\" echo already out) to the end of the exit handler. The ideal "
    "is computed from the text buffers alone (bench/ideal_encoding.cpp): UTF-8 of every cell that must "
    "change (a blank shows only its background), one shortest SGR per change of attribute, one shortest "
    "cursor move per jump (CUP, CUU/CUD/CUF/CUB, CHA, VPA, CR, BS, LF towards column 1, RI, or writing over "
    "cells already right), one erase of the screen where that is shorter, under the renderer's own safety "
    "rules (colours always named, cursor unknown after column 80).\n"
    "3. The file-operations table runtime::file_ops swapped for counting wrappers around logon::"
    "last_caller_shift alone, on a laston.dat opened as Torvane opens it; the records are checked afterwards "
    "(former k at k + 1) and the order of the operations (each block read ending just below the records already "
    "moved, each record then written one place up, from the last down). 3c counts system calls with strace -c "
    "around a process that only opens, shifts and closes. 3d: that process's wall time (open, shift, close with "
    "its fdatasync) on a list of 1,000,000 records, beside a copy of the same file in 64 KiB blocks ending in "
    "fdatasync, the two interleaved, medians of 3, on the build tree's disk.\n"
    "4. Wall time from fork to exit through the pty, keys sent the moment their question shows; Kelpward "
    "runs in an empty directory. Each run is preceded by its own binary's --version started by the same "
    "harness through the same pty, and the row compares the medians of 15 of each.\n"
    "5. Google Benchmark, on the in-memory console with break_check off as in Torvane. colour_write_banner: "
    "one call on a screen that already shows the text (one move_cursor included); "
    "clear_and_colour_write_banner: clear_screen, then the call onto the emptied screen.\n"
    "6. The syncs alone: the run bodies in-process on the in-memory console (no pauses), with the "
    "file table's sync and sync_dir entries timed around the host's calls; medians of 15 runs; in a directory "
    "of the build tree, on its disk, apart from the other rows' tmpfs.\n";

// A function because the two run ratios are formatted into it. The other limits are typed out and
// must be kept in step with their constants.
std::string limits_text() {
  return std::string() +
    "## The limits and why\n\n"
    "A time measured alone judges the machine as much as the code, so no row has an absolute time limit: "
    "a time is judged as a ratio to a baseline measured in the same run, and rows whose limit is a count "
    "or a physical bound keep it absolute.\n\n"
    "- 1a, 1b: under 5 ms of CPU over a 5 s wait for a key. Absolute: a program blocked in a wait spends "
    "no CPU on any machine; only a wait that polls comes near the limit.\n"
    "- 2a, 2b: at most 1.15 x the ideal byte count of the same screens. A count of bytes against an ideal "
    "computed from the screens, independent of speed. 2c: the pty shows the same counts as the in-process "
    "capture.\n"
    "- 3a to 3d: at most 1.01 file operations per record (plus 4 for the size queries). A count: each "
    "record keeps a write of its own, so that an interruption leaves at most one record twice, which makes "
    "1 the floor; the 64 KiB block reads add 1 per 712 records. 3d shows the time beside a plain copy of "
    "the file and is judged on its calls: the copy writes 64 KiB a call, the shift 92 bytes.\n"
    "- 4a, 4b: the median whole run at most " + format("%.1f", kelpward_run_ratio) + " (Kelpward) and " +
    format("%.1f", torvane_run_ratio) + " (Torvane) "
    "times the median of the same binary's --version, started through the same pty by the same harness, "
    "the two interleaved run by run, files on a tmpfs. The baseline holds what every run pays and what "
    "moves with the machine (fork, exec, loading, the pty round trip), so the ratio moves only with the "
    "run's own work. Ratios of 1.6 to 1.9 were measured on this machine; the limits leave room for the "
    "run-to-run spread above that, and a run whose own work (the ratio less 1) doubles fails.\n"
    "- 4c, 4d: under 4 MiB peak resident memory. A physical bound that does not depend on speed.\n"
    "- 5: no limit; Google Benchmark's times, compared from table to table.\n"
    "- 6: no limit; what the syncs cost is the disk's, measured apart on the build tree's disk.\n\n";
}

}  // namespace

int main(int argc, char** argv) {
  // Comes before all set-up, so that strace sees a process that does the shift and little else. It
  // applies only with exactly one path after the flag.
  if (argc == 3 && std::strcmp(argv[1], "--shift-once") == 0) return shift_once(argv[2]);
  std::string out = build_dir + "/results.md";
  // Keeps the program name in front, as an argument list for Google Benchmark should have it.
  std::vector<char*> rest{argv[0]};
  // --out and its value are taken out here and the rest is passed on. An --out with nothing after
  // it is passed on as well.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc)
      out = argv[++i];
    else
      rest.push_back(argv[i]);
  }

  // Every file of the timed runs on a tmpfs, so a disk's moods do not enter the times.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  bool shm_tmpfs = false;
  file_system_of("/dev/shm", shm_tmpfs);
  // mkdtemp writes the name it chose over the X's, so both templates are arrays that can be
  // changed and not pointers to literals. made points into one of them.
  char work_template[] = "/dev/shm/rg-bench-XXXXXX";
  char fallback_template[] = "/tmp/rg-bench-XXXXXX";
  char* made = shm_tmpfs ? mkdtemp(work_template) : mkdtemp(fallback_template);
  if (made == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  std::string work = made;
  bool work_tmpfs = false;
  // Asked again for the directory in use, since the fallback below /tmp may lie on a tmpfs as
  // well.
  std::string work_fs = file_system_of(work, work_tmpfs);
  notes.push_back("Rows 1 to 5, 3d apart, ran in a directory below " + std::string(shm_tmpfs ? "/dev/shm" : "/tmp") +
                  ", on " + work_fs + (work_tmpfs ? "." : " (no tmpfs at /dev/shm: the times include a disk)."));
  // The demo BBS's data path names the directory's own name, found from any directory below it.
  Bbs bbs;
  if (!make_bbs(work + "/RG", 256, bbs)) {
    std::fprintf(stderr, "cannot make the sample BBS with tools/make-demo-bbs.sh\n");
    // The script may have made part of the tree before it failed.
    remove_tree(work);
    return 1;
  }

  measure_waiting(bbs);
  measure_traffic(bbs);
  measure_shift(work);
  measure_whole_runs(bbs, work);
  measure_micro(static_cast<int>(rest.size()), rest.data());
  // Only after the last measurement that uses this tree; the remaining ones build their own sample
  // on the disk.
  remove_tree(work);
  // The syncs' rows, and the long shift that ends in one, on the build tree's disk: a tmpfs has
  // no disk behind it.
  std::string disk = build_dir + "/sync-XXXXXX";
  // mkdtemp needs a writable buffer that ends in a zero byte, and copying the string's characters
  // does not bring one along.
  std::vector<char> disk_template(disk.begin(), disk.end());
  disk_template.push_back('\0');
  Bbs disk_bbs;
  // The sample is attempted only once the directory exists. If either step fails, rows 3d and 6
  // are absent and a note says so, but the exit status is not affected.
  if (mkdtemp(disk_template.data()) == nullptr || !make_bbs(std::string(disk_template.data()) + "/RG", 256, disk_bbs)) {
    notes.push_back("the sync rows were not run: no sample BBS below " + build_dir);
  } else {
    // From here on disk is the name mkdtemp made, which the measurements and the removal below
    // both need.
    disk = disk_template.data();
    bool tmpfs = false;
    std::string fs = file_system_of(disk, tmpfs);
    std::string where = "on " + fs + (tmpfs ? " (a tmpfs: no disk behind it, so no real cost)" : "");
    measure_long_shift(disk, where);
    measure_syncs(disk_bbs, disk, where);
    remove_tree(disk);
  }

  std::string table = table_text();
  std::string note_text;
  for (const std::string& n : notes) note_text += "- " + n + "\n";
  std::printf("\n%s\n%s", table.c_str(), note_text.c_str());
  // The table whole before anything else reaches the terminal.
  std::fflush(stdout);
  // Built from the table already printed, so the file and the terminal show the same figures.
  std::string document = header() + table + "\n" + (note_text.empty() ? "" : note_text + "\n") + limits_text() + method_text;
  if (!write_file(out, document)) {
    std::fprintf(stderr, "cannot write %s\n", out.c_str());
    return 1;
  }
  std::fprintf(stderr, "written to %s\n", out.c_str());
  bool all_met = true;
  // A dash in the met column differs from verdict(false), so rows without a limit cannot fail the
  // bench. The status is 0 when all targets are met, 2 when a row missed its target or failed, and
  // 1 when the bench could not be set up or its results written.
  for (const Row& r : rows) all_met = all_met && r.met != verdict(false);
  return all_met ? 0 : 2;
}

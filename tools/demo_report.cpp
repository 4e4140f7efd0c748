// The end of `make demo`: tells the sysop where the sample BBS lies and what the Torvane run did
// to it, each file compared with its copy from before the run and decoded with the programs' own
// record layouts. Usage: demo_report BEFORE_DIR SAMPLE_DIR EXIT_STATUS TORVANE
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "logon/records.h"

namespace {

struct Loaded {
  bool present = false;
  std::string bytes;
};

Loaded load(const std::string& path) {
  Loaded f;
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (in == nullptr) return f;
  char chunk[4096];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, in)) > 0) f.bytes.append(chunk, n);
  f.present = !std::ferror(in);
  std::fclose(in);
  return f;
}

unsigned little_endian(const std::string& bytes, size_t offset, int width) {
  unsigned v = 0;
  for (int i = width - 1; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(bytes[offset + i]);
  return v;
}

// A length-prefixed field as printable text: the length is trusted no further than the field.
template <int N>
std::string text_of(const runtime::Str<N>& s) {
  std::string t;
  for (int i = 0; i < s.length && i < N; ++i) t += s.chars[i] >= 32 && s.chars[i] < 127 ? char(s.chars[i]) : '?';
  return t;
}

// The counter at offset of the record starting at start, or -1 when the file is too short.
long counter_at(const Loaded& f, size_t start, size_t offset, int width) {
  if (!f.present || f.bytes.size() < start + offset + width) return -1;
  return little_endian(f.bytes, start + offset, width);
}

void line(const char* file, const std::string& what) { std::printf("  %-17s %s\n", file, what.c_str()); }

std::string change(long before, long after) {
  auto shown = [](long v) { return v < 0 ? std::string("(none)") : std::to_string(v); };
  if (before == after) return shown(after) + ", unchanged";
  return shown(before) + " -> " + shown(after);
}

void report_laston(const Loaded& before, const Loaded& after) {
  constexpr size_t size = logon::last_caller_record_size;
  if (before.bytes == after.bytes) return line("DATA/LASTON.DAT", "unchanged, " + std::to_string(after.bytes.size() / size) + " callers");
  line("DATA/LASTON.DAT", std::to_string(after.bytes.size() / size) + " callers (was " +
                              std::to_string(before.bytes.size() / size) + "); the first one now:");
  if (after.bytes.size() < size) return;
  logon::LastCallerRecord r;
  std::memcpy(&r, after.bytes.data(), size);
  static const char* const days[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  std::printf("%20sname \"%s\", location \"%s\", connection %s,\n", "", text_of(r.caller_name).c_str(),
              text_of(r.location).c_str(), text_of(r.connection).c_str());
  std::printf("%20slogon time %s, day of the week %u (%s)\n", "", text_of(r.logon_time).c_str(), r.day_of_week,
              r.day_of_week < 7 ? days[r.day_of_week] : "?");
}

void report_history(const Loaded& before, const Loaded& after) {
  constexpr size_t size = logon::history_record_size;
  size_t days = after.bytes.size() / size;
  size_t last = days == 0 ? 0 : (days - 1) * size;
  // Records are numbered from 0, as the files and --check number them.
  std::string where = days == 0 ? "no record" : "record " + std::to_string(days - 1) + ", the last";
  line("DATA/HISTORY.DAT", "today's call counter (" + where + "): " + change(counter_at(before, last, logon::day_counter_offset, 2),
                                              counter_at(after, last, logon::day_counter_offset, 2)));
}

void report_renegade(const Loaded& before, const Loaded& after) {
  line("RENEGADE.DAT", "system counter: " + change(counter_at(before, 0, logon::system_counter_offset, 4),
                                                   counter_at(after, 0, logon::system_counter_offset, 4)));
}

const char* meaning(int status, bool changed, bool reported) {
  switch (status) {
    case 0: return changed ? "both answers were Y, every file was written" : "the first answer was N, nothing was opened";
    case 1: return "second answer N: only laston.dat was written";
    case 255: return "stopped by a signal or the end of input";
    // Without a report (ERROR.LOG could not take it) the run printed the standard message,
    // "Runtime error NNN at SSSS:OOOO.", in place of the panel.
    default: return reported ? "a file operation failed, see ERROR.LOG" : "a file operation failed, no report";
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: demo_report BEFORE_DIR SAMPLE_DIR EXIT_STATUS TORVANE\n");
    return 2;
  }
  std::string before = argv[1], sample = argv[2];
  int status = std::atoi(argv[3]);
  auto both = [&](const char* name) { return std::make_pair(load(before + "/" + name), load(sample + "/" + name)); };
  auto [renegade0, renegade1] = both("RENEGADE.DAT");
  auto [history0, history1] = both("DATA/HISTORY.DAT");
  auto [laston0, laston1] = both("DATA/LASTON.DAT");
  Loaded log = load(sample + "/ERROR.LOG");
  if (!renegade0.present || !history0.present || !laston0.present) {
    std::fprintf(stderr, "demo_report: %s does not hold the sample as it was\n", before.c_str());
    return 1;
  }

  std::printf("\nThe sample BBS is in %s\n", sample.c_str());
  std::printf("  (RENEGADE.DAT and TORVANE.CFG there, HISTORY.DAT and LASTON.DAT in DATA/).\n");
  bool changed = renegade0.bytes != renegade1.bytes || history0.bytes != history1.bytes || laston0.bytes != laston1.bytes;
  bool reported = log.present && log.bytes != load(before + "/ERROR.LOG").bytes;
  std::printf("Torvane ended with exit code %d: %s.\n", status, meaning(status, changed, reported));
  if (status != 0 && status != 1 && status != 255) {
    if (!reported) std::printf("It printed the standard message, Runtime error %d at SSSS:OOOO., instead.\n", status);
    std::printf("torvane --check in the sample names the file that failed.\n");
  }
  std::printf("\nWhat the run changed:\n");
  report_laston(laston0, laston1);
  report_history(history0, history1);
  report_renegade(renegade0, renegade1);
  if (reported)
    line("ERROR.LOG", "holds the report; to read it:\n"
                      "                    iconv -f CP437 -t UTF-8 ERROR.LOG | tr -d '\\r' | less");
  // Each path on a line of its own, so that the rest fits an 80-column terminal.
  std::printf("\nThe files as they were before the run:\n  %s\n", before.c_str());
  std::printf("Run again from a fresh sample: make demo\n");
  std::printf("Or again on this one:\n  cd %s && %s\n", sample.c_str(), argv[4]);
  return 0;
}

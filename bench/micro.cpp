#include "bench/micro.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string_view>

#include "console/colour_write.h"
#include "console/console.h"
#include "console/screen.h"
#include "errors/crunched_screen.h"
#include "errors/error_image.h"
#include "testkit/memory_device.h"

namespace bench {

namespace {

// Torvane's banner texts as its run writes them, one colour_write call each.
std::string_view banner_text(int k) {
  static uint8_t rule[72];
  if (rule[0] == 0) {
    rule[0] = '|';
    rule[1] = '0';
    rule[2] = '8';
    rule[3] = '-';
    for (int i = 0; i < 68; ++i) rule[4 + i] = 0xC4;
  }
  switch (k) {
    case 0: return "|11T|03O|08RVANE |05(|13v0.5\xE2|05)";
    case 1: return " |03(|1110-05 Exp - 05-11 Exp|03)";
    case 2: return "|01(|09Renegade|01) |11S|03y|08sop |11L|03o|08cal |11L|03o|08gon";
    case 3: return "|08Answer |14Y|08 twice: your logon goes to laston.dat, today's count to history.dat";
    default: return std::string_view(reinterpret_cast<const char*>(rule), sizeof rule);
  }
}

const char* const banner_names[] = {"title", "versions", "subtitle", "hint", "rule"};

console::MemoryConsole memory;

// One colour_write of a banner text at its place on a screen that already shows it, as every
// write after the first paint does: the writer, the screen model and one render pass per run.
void colour_write_banner(benchmark::State& state) {
  console::use_memory_console(memory);
  console::break_check = false;  // as Torvane runs
  console::clear_screen();
  int k = static_cast<int>(state.range(0));
  std::string_view text = banner_text(k);
  for (auto _ : state) {
    console::move_cursor(1, 1 + k);
    console::colour_write(text);
  }
  state.SetLabel(banner_names[k]);
}
BENCHMARK(colour_write_banner)->DenseRange(0, 4)->Unit(benchmark::kNanosecond);

// A clear, then the text onto the emptied screen: every cell of it is new to the terminal. (Pausing
// the timer around the clear would cost more than the clear.)
void clear_and_colour_write_banner(benchmark::State& state) {
  console::use_memory_console(memory);
  console::break_check = false;
  int k = static_cast<int>(state.range(0));
  std::string_view text = banner_text(k);
  for (auto _ : state) {
    console::clear_screen();
    console::colour_write(text);
  }
  state.SetLabel(banner_names[k]);
}
BENCHMARK(clear_and_colour_write_banner)->DenseRange(0, 4)->Unit(benchmark::kNanosecond);

void decode_error_image(benchmark::State& state) {
  static uint8_t buffer[console::screen_bytes];
  for (auto _ : state) {
    errors::decode_crunched_screen(errors::error_image, errors::error_image_length, buffer, sizeof buffer, 0);
    benchmark::DoNotOptimize(buffer);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(decode_error_image)->Unit(benchmark::kNanosecond);

// Keeps the results for the table instead of printing Google Benchmark's own.
struct Collector : benchmark::BenchmarkReporter {
  std::vector<MicroResult>* out = nullptr;
  bool ReportContext(const Context&) override { return true; }
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.error_occurred || r.run_type != Run::RT_Iteration) continue;
      std::string name = r.benchmark_name();
      if (!r.report_label.empty()) name += " (" + r.report_label + ")";
      out->push_back({name, r.GetAdjustedRealTime(), static_cast<long long>(r.iterations)});
    }
  }
};

}  // namespace

void run_micro_benchmarks(int argc, char** argv, std::vector<MicroResult>& out) {
  benchmark::Initialize(&argc, argv);
  Collector collector;
  collector.out = &out;
  benchmark::RunSpecifiedBenchmarks(&collector);
}

}  // namespace bench

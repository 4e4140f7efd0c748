// The micro cases under Google Benchmark: the colour-code writer on Torvane's banner texts and the
// crunched-screen decoder on the built-in error image, in nanoseconds per call.
#pragma once
#include <string>
#include <vector>

namespace bench {

struct MicroResult {
  std::string name;
  double ns_per_call;
  long long iterations;
};

// Runs every registered case (Google Benchmark flags in argv are honoured) and gives the results.
void run_micro_benchmarks(int argc, char** argv, std::vector<MicroResult>& out);

}  // namespace bench

// The fuzz targets' own checks.
#pragma once
#include <cstdio>
#include <cstdlib>

// Aborts when an invariant does not hold, so that libFuzzer keeps the input that broke it.
inline void check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

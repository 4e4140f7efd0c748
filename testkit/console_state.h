// What the console holds now, read back by tests, fuzzers and benchmarks; the programs never ask.
#pragma once
#include <cstdint>

namespace console {

uint8_t current_attribute();
int cursor_column();
int cursor_row();

}  // namespace console

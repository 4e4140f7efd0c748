// A short escape sequence built in place before the renderer chooses or writes it.
#pragma once

namespace console {

struct Seq {
  char bytes[24];  // the longest the renderer builds is 14 (CSI 0;1;37;47;5 m)
  int n;
};

// Appends c. Past the bound the renderer is at fault: it says so on standard error and aborts,
// so tests and fuzzers see it, and neither a cut sequence nor the bytes after the buffer reach
// the terminal.
void seq_add(Seq& q, char c);

}  // namespace console

// The text-line reader against a model of the line rules, on a file served from memory.
//
// Input: the file's bytes. Invariants: every line read is the model's (a line ends at CR, an LF
// right after it belongs to the line end, a lone LF ends a line too, byte 26 ends the text, the
// end of the file ends the line, characters after the 255th are skipped), and reading at the end
// gives empty lines without an error.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/invariant.h"
#include "testkit/memory_fs.h"
#include "runtime/io_codes.h"
#include "runtime/text_file.h"

namespace {

// The next line from pos; pos moves past its line end. At the end of the text: "".
std::string model_line(const std::string& bytes, size_t& pos, bool& ended) {
  std::string line;
  while (!ended && pos < bytes.size()) {
    uint8_t b = static_cast<uint8_t>(bytes[pos]);
    if (b == 26) {
      ended = true;
      break;
    }
    ++pos;
    if (b == 13) {
      if (pos < bytes.size() && bytes[pos] == 10) ++pos;
      return line;
    }
    if (b == 10) return line;
    if (line.size() < 255) line += static_cast<char>(b);
  }
  return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 16 * 1024) return 0;
  static fuzzing::MemoryFs fs;
  fuzzing::use_memory_fs(fs);
  std::string bytes(reinterpret_cast<const char*>(data), size);
  fuzzing::put_file(fs, "lines.txt", bytes);

  static runtime::TextFile f;
  runtime::clear_io_error();
  runtime::assign(f, "lines.txt");
  runtime::reset(f);
  check(runtime::io_result() == 0, "the file opens");

  size_t pos = 0;
  bool ended = false;
  // Every line, then a few reads at the end.
  for (int extra = 0; extra < 3;) {
    bool at_end = ended || pos >= bytes.size();
    std::string want = model_line(bytes, pos, ended);
    runtime::Text line{};
    runtime::read_line(f, line);
    check(runtime::io_result() == 0, "reading a line is no error");
    check(std::string(reinterpret_cast<const char*>(line.chars), line.length) == want, "the line read");
    if (at_end) ++extra;
  }
  runtime::close(f);
  check(runtime::io_result() == 0, "the file closes");
  fuzzing::stop_memory_fs();
  return 0;
}

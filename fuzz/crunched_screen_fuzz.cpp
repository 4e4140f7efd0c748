// The crunched-screen decoder against a model of its format, on a buffer of a fuzzed size.
//
// Input: bytes 0-1 the buffer size (up to 4000 bytes, the screen), bytes 2-3 the destination
// offset (up to 4200, so past the end too); the rest is the image.
// Invariants: nothing outside the buffer is touched (the buffer is its own heap block, so the
// address sanitizer sees any stray byte), and the buffer ends exactly as the model's: each code
// acts as the format says, cells that do not fit whole are dropped, a run code whose operands
// are missing ends the image.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/invariant.h"
#include "errors/crunched_screen.h"

namespace {

void model_decode(const uint8_t* image, size_t length, std::vector<uint8_t>& buffer, size_t destination) {
  uint8_t attribute = 0;
  size_t position = destination, line_start = destination;
  auto put = [&](uint8_t ch, size_t count) {
    for (size_t k = 0; k < count; ++k, position += 2)
      if (position + 2 <= buffer.size()) {
        buffer[position] = ch;
        buffer[position + 1] = attribute;
      }
  };
  for (size_t i = 0; i < length;) {
    uint8_t b = image[i++];
    if (b <= 15) {
      attribute = static_cast<uint8_t>((attribute & 0xF0) | b);
    } else if (b <= 23) {
      attribute = static_cast<uint8_t>((attribute & 0x8F) | ((b - 16) << 4));
    } else if (b == 24) {
      line_start += 160;
      position = line_start;
    } else if (b == 25) {
      if (i + 1 > length) return;
      put(' ', image[i] + 1u);
      i += 1;
    } else if (b == 26) {
      if (i + 2 > length) return;
      put(image[i + 1], image[i] + 1u);
      i += 2;
    } else if (b == 27) {
      attribute ^= 0x80;
    } else if (b >= 32) {
      put(b, 1);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  size_t buffer_size = (data[0] | data[1] << 8) % 4001;
  size_t destination = (data[2] | data[3] << 8) % 4201;
  const uint8_t* image = data + 4;
  size_t length = size - 4;

  // Exactly buffer_size bytes of their own, filled with a pattern that shows untouched cells.
  uint8_t* buffer = static_cast<uint8_t*>(std::malloc(buffer_size == 0 ? 1 : buffer_size));
  std::vector<uint8_t> model(buffer_size);
  for (size_t i = 0; i < buffer_size; ++i) buffer[i] = model[i] = static_cast<uint8_t>(i * 7 + 1);

  // The image too lies in a block of exactly its length, so a read past it is seen.
  uint8_t* own_image = static_cast<uint8_t*>(std::malloc(length == 0 ? 1 : length));
  if (length > 0) std::memcpy(own_image, image, length);
  errors::decode_crunched_screen(own_image, length, buffer, buffer_size, destination);
  model_decode(own_image, length, model, destination);

  check(buffer_size == 0 || std::memcmp(buffer, model.data(), buffer_size) == 0, "decoded cells");
  std::free(own_image);
  std::free(buffer);
  return 0;
}

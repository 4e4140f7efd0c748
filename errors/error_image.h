// The error screen's panel as a crunched screen, made at build time from errors/error_image.txt.
#pragma once
#include <cstddef>
#include <cstdint>

namespace errors {

// Decoded from the top-left cell it writes rows 1 to 20 only and ends with four line advances.
extern const uint8_t error_image[];
extern const size_t error_image_length;

}  // namespace errors

// The crunched screen: a compact image of text-screen cells, decoded straight into a text buffer.
#pragma once
#include <cstddef>
#include <cstdint>

namespace errors {

// Decodes length bytes of image into buffer (cells of character then attribute, 160 bytes a row),
// starting at the cell destination_offset bytes from its start. Cells the image does not write keep
// their bytes. Cells that would fall outside buffer_size are skipped, and a run code whose operands
// lie past length ends the decoding, so nothing outside either range is touched. Neither the cursor
// nor the console's attribute is used.
void decode_crunched_screen(const uint8_t* image, size_t length, uint8_t* buffer, size_t buffer_size,
                            size_t destination_offset);

}  // namespace errors

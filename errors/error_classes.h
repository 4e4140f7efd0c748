// Run-time error codes in words: the class label, the description and the error line of a code,
// and the four-digit hex form of each half of an error address.
#pragma once
#include <cstdint>

#include "runtime/pstring.h"

namespace errors {

struct ErrorClassification {
  runtime::Str<15> class_label;  // always 15 characters, blanks at the end
  runtime::Str<31> description;  // table text, or the code in decimal
  runtime::Text error_line;      // class label then description, no separator
};

// Gives the class, description and error line of any code. Pure; defined for every value.
ErrorClassification classify_error(int16_t code);

// Gives the four upper-case hex digits of word, leading zeros kept.
runtime::Str<4> hex_word(uint16_t word);

}  // namespace errors

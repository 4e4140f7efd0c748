// Code page 437: each byte's glyph, from the one table in runtime/cp437.h.
#pragma once
#include "runtime/cp437.h"

namespace console {

using runtime::cp437_unicode;
using runtime::cp437_utf8;

}  // namespace console

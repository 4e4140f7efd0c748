// Host text (paths, file and directory names, arguments) as a message shows it: every byte that
// would not print as itself becomes a visible escape in GNU ls's escape style, so that a name
// can neither send a control sequence to a terminal nor start a line of its own. Names from the
// BBS's files are code page 437 and go through the glyph table instead.
#pragma once
#include <cstddef>

namespace runtime {

// Room for the escaped form of n bytes: each byte at most four characters ("\377").
constexpr size_t host_text_room(size_t n) { return 4 * n + 1; }

// Writes the n bytes of text to out (out_size bytes, out_size >= 1) as visible text and ends it
// with a NUL. Valid UTF-8 passes as it is but for C0 controls, DEL and C1 controls (U+0080 to
// U+009F); those, and every byte that is not part of valid UTF-8 (a stray 0x80 to 0x9F
// included), become "\a" "\b" "\t" "\n" "\v" "\f" "\r" or a three-digit octal escape such as
// "\033", each byte of a C1 character's encoding on its own ("\302\233"). What does not fit is
// left off at a whole character or escape. Returns the bytes written, the NUL not counted.
size_t escape_host_text(const char* text, size_t n, char* out, size_t out_size);

// The same for a NUL-ended text.
size_t escape_host_text(const char* text, char* out, size_t out_size);

// The same for a terminal that takes CP437 bytes: there a host name's bytes above 0x7F mean
// nothing (they are not CP437), so each of them becomes its octal escape as well ("\303\204"),
// and what comes out is printable ASCII.
size_t escape_host_text_ascii(const char* text, char* out, size_t out_size);

}  // namespace runtime

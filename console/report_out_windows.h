// The part of the Windows output of --check its tests call directly. Windows only.
#pragma once
#include <cstddef>

#include "console/report_out.h"

namespace console {

// Room for the console form of any report line: each byte one UTF-16 unit at most, and a CR for
// each line end.
constexpr size_t report_wide_room = report_line_max + 104;

// The console form of a UTF-8 line: its UTF-16 text, each "\n" as CR LF, as a text-mode stream
// gives a file. A byte that is not UTF-8 comes out as U+FFFD. out has room for room units.
// Returns the count, or -1 when it does not fit.
int report_console_text(const char* bytes, size_t n, wchar_t* out, size_t room);

}  // namespace console

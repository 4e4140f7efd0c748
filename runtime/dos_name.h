// DOS names as host paths: backslashes, names in any case, drive letters. The host's own side is
// dos_name_host.h.
#pragma once
#include <cstddef>
#include <cstdint>

namespace runtime {

constexpr size_t host_path_max = 1024;

// Turns a DOS-style name into a host path that exists, through file_ops.kind and file_ops.list_dir.
// creating: the last component may be absent; an entry matching it case-insensitively is reused,
// else the name is kept in the case asked for.
// Returns 0 with out filled, io_path_not_found (3) when a directory on the way is missing,
// io_file_not_found (2) when the file is, or 3 when the result would not fit out.
int16_t resolve_dos_name(const char* name, bool creating, char* out, size_t out_size);

}  // namespace runtime

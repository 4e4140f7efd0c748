// An in-memory file system behind runtime::file_ops for the fuzz targets: the fuzzer's bytes
// are the files, and no operation ever reaches the host, whatever name the bytes make up.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzzing {

// A file is known by the last component of its path, in every directory alike, so a data path
// of any spelling finds the BBS's files; every other name that is asked for is a directory.
struct MemoryFile {
  std::string name;   // the last path component, exact case
  std::string bytes;
  bool exists;
};

constexpr int memory_file_count = 8;

struct MemoryFs {
  MemoryFile files[memory_file_count];
  long operations;    // every operation since the start
  long fail_at;       // the operation (from 0) that fails, or -1
  int fail_errno;     // how it fails: -errno for most; a read or write moves partial_bytes instead
  bool fail_partial;
  size_t partial_bytes;
};

// Empties fs and puts it in place as runtime::file_ops.
void use_memory_fs(MemoryFs& fs);
// Puts runtime::host_file_ops back.
void stop_memory_fs();
// Adds or replaces a file; returns it.
MemoryFile& put_file(MemoryFs& fs, const std::string& name, const std::string& bytes);
// The file of that name, or nullptr when it does not exist.
const MemoryFile* find_file(const MemoryFs& fs, const std::string& name);

}  // namespace fuzzing

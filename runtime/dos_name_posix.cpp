// The DOS-name resolver on POSIX: one root, no drives; a drive path is found by the search.
#include <unistd.h>

#include <cstring>

#include "runtime/dos_name_host.h"

namespace runtime {

bool host_current_directory(char* out, size_t out_size) { return getcwd(out, out_size) != nullptr; }

size_t host_root_length(const char*) { return 1; }

size_t host_absolute_root_length(const char* path) { return path[0] == '/' ? 1 : 0; }

size_t host_drive_root(char, char*, size_t) { return 0; }

size_t host_share_root_length(const char*) { return 0; }

bool host_names_may_be_bytes() { return true; }

bool host_display_path(const char* path, char* out, size_t out_size) {
  size_t n = std::strlen(path);
  if (n + 1 > out_size) return false;
  std::memcpy(out, path, n + 1);
  return true;
}

}  // namespace runtime

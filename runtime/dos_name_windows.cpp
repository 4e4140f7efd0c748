// The DOS-name resolver on Windows: drives and shares are the host's own, so a drive path such
// as C:\RG\DATA\ means what it meant on DOS wherever that directory exists, and
// \\server\share\RG\DATA\ is that share's directory.
#include <windows.h>

#include <cstring>

#include "runtime/dos_name_host.h"

namespace runtime {

static bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool host_current_directory(char* out, size_t out_size) {
  wchar_t wide[1024];
  DWORD n = GetCurrentDirectoryW(1024, wide);
  if (n == 0 || n >= 1024) return false;
  if (WideCharToMultiByte(CP_UTF8, 0, wide, -1, out, static_cast<int>(out_size), nullptr, nullptr) <= 0)
    return false;
  for (char* p = out; *p; ++p)
    if (*p == '\\') *p = '/';
  return true;
}

// "C:/", or a share's "//server/share/", or "/".
size_t host_root_length(const char* path) {
  if (is_letter(path[0]) && path[1] == ':') return path[2] == '/' ? 3 : 2;
  if (path[0] == '/' && path[1] == '/') {
    size_t i = 2;
    for (int parts = 0; parts < 2 && path[i] != '\0'; ++parts) {
      while (path[i] != '\0' && path[i] != '/') ++i;
      if (path[i] == '/') ++i;
    }
    return i;
  }
  return path[0] == '/' ? 1 : 0;
}

// A drive-relative "C:x" is no absolute path: only "C:/" and shares are, and "/" of the current drive.
size_t host_absolute_root_length(const char* path) {
  if (is_letter(path[0]) && path[1] == ':') return path[2] == '/' ? 3 : 0;
  return host_root_length(path);
}

size_t host_drive_root(char drive, char* out, size_t out_size) {
  char cwd[1024];
  if (drive == 0) {
    if (!host_current_directory(cwd, sizeof cwd)) return 0;
  } else {
    cwd[0] = drive;
    std::strcpy(cwd + 1, ":/");
  }
  size_t n = host_root_length(cwd);
  if (n == 0 || n + 1 > out_size) return 0;
  std::memcpy(out, cwd, n);
  out[n] = '\0';
  return n;
}

size_t host_share_root_length(const char* path) {
  if (path[0] != '/' || path[1] != '/') return 0;
  return host_root_length(path);
}

bool host_names_may_be_bytes() { return false; }

bool host_display_path(const char* path, char* out, size_t out_size) {
  size_t n = std::strlen(path);
  if (n + 1 > out_size) return false;
  std::memcpy(out, path, n + 1);
  // Below the root, each component as the directory holds it: the system matches names in any
  // case, so the path asked for may spell them otherwise.
  size_t at = host_root_length(out);
  while (at < n) {
    size_t end = at;
    while (end < n && out[end] != '/') ++end;
    bool dots = (end - at == 1 && out[at] == '.') || (end - at == 2 && out[at] == '.' && out[at + 1] == '.');
    if (end > at && !dots) {
      wchar_t wide[1024];
      char saved = out[end];
      out[end] = '\0';
      int w = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, out, -1, wide, 1024);
      out[end] = saved;
      WIN32_FIND_DATAW found;
      HANDLE h = w > 0 ? FindFirstFileW(wide, &found) : INVALID_HANDLE_VALUE;
      if (h != INVALID_HANDLE_VALUE) {
        FindClose(h);
        char name[MAX_PATH * 3];
        int got = WideCharToMultiByte(CP_UTF8, 0, found.cFileName, -1, name, sizeof name, nullptr, nullptr);
        // Only a respelling of the same length in bytes is taken, so the rest stays in place.
        if (got > 0 && static_cast<size_t>(got - 1) == end - at) std::memcpy(out + at, name, end - at);
      }
    }
    at = end + 1;
  }
  for (char* p = out; *p; ++p)
    if (*p == '/') *p = '\\';
  return true;
}

}  // namespace runtime

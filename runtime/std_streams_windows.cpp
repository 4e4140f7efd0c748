// The standard streams on Windows: the standard handles and the C library's descriptors 0, 1 and 2.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include "runtime/std_streams.h"

namespace runtime {

namespace {

bool closed(HANDLE h) {
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return true;
  return GetFileType(h) == FILE_TYPE_UNKNOWN && GetLastError() == ERROR_INVALID_HANDLE;
}

}  // namespace

void open_closed_standard_streams() {
  static const DWORD which[3] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  for (int fd = 0; fd <= 2; ++fd) {
    if (!closed(GetStdHandle(which[fd]))) continue;
    // The C library's descriptor and the process's standard handle, both on one NUL.
    int null_fd = _open("NUL", (fd == 0 ? _O_RDONLY : _O_WRONLY) | _O_BINARY);
    if (null_fd < 0) return;
    if (null_fd != fd) {
      _dup2(null_fd, fd);
      _close(null_fd);
    }
    intptr_t h = _get_osfhandle(fd);
    if (h != -1 && h != -2) SetStdHandle(which[fd], reinterpret_cast<HANDLE>(h));
  }
}

}  // namespace runtime

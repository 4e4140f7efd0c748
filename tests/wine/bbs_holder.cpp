// A stand-in for the BBS and for another run, for the runs under wine: opens a file of the
// current directory as the BBS does (reading and writing, sharing both), takes the lock between
// runs when asked, says "holding" on standard output, keeps the file for hold_ms, then closes it.
// Usage: bbs_holder.exe NAME lock|open HOLD_MS
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/file_ops.h"

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  wchar_t name[MAX_PATH];
  if (MultiByteToWideChar(CP_UTF8, 0, argv[1], -1, name, MAX_PATH) <= 0) return 2;
  HANDLE h = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    std::printf("cannot open %s: %lu\n", argv[1], GetLastError());
    return 1;
  }
  if (std::strcmp(argv[2], "lock") == 0) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(runtime::lock_offset & 0xFFFFFFFF);
    at.OffsetHigh = static_cast<DWORD>(runtime::lock_offset >> 32);
    if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, runtime::lock_length, 0, &at)) {
      std::printf("cannot lock %s: %lu\n", argv[1], GetLastError());
      return 1;
    }
  }
  std::printf("holding\n");
  std::fflush(stdout);
  Sleep(static_cast<DWORD>(std::atoi(argv[3])));
  CloseHandle(h);
  return 0;
}

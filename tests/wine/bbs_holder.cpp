// A stand-in for the BBS and for another run, for the runs under wine: opens a file of the
// current directory as the BBS does (reading and writing, sharing both), or without sharing it
// as a backup or a virus scanner may (exclusive), takes the lock between runs when asked, and
// says "holding" on standard output. It keeps the file until the test lets
// it go by making ..\NAME.GO, then hold_ms more, so how long it holds is counted from a moment
// the test chooses, not from its own start under a wine of unknown speed.
// Usage: bbs_holder.exe NAME lock|open|exclusive HOLD_MS
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "runtime/file_ops.h"

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  wchar_t name[MAX_PATH], go[MAX_PATH + 8];
  if (MultiByteToWideChar(CP_UTF8, 0, argv[1], -1, name, MAX_PATH) <= 0) return 2;
  std::swprintf(go, MAX_PATH + 8, L"..\\%ls.GO", name);
  DWORD share = std::strcmp(argv[2], "exclusive") == 0 ? 0 : FILE_SHARE_READ | FILE_SHARE_WRITE;
  HANDLE h = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_EXISTING, 0, nullptr);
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
  // A test that never lets go is killed by its harness; two minutes is the holder's own bound.
  for (int waited = 0; GetFileAttributesW(go) == INVALID_FILE_ATTRIBUTES; waited += 10) {
    if (waited > 120000) {
      std::printf("never let go\n");
      return 1;
    }
    Sleep(10);
  }
  Sleep(static_cast<DWORD>(std::atoi(argv[3])));
  CloseHandle(h);
  return 0;
}

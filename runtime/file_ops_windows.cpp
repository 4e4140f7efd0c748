// The Windows file operations. Each entry makes its system call, with what it needs to report
// the result truly (a look at what was opened), and no wait or retry: short counts and errors go
// back to the callers, which decide them in one place each. Errors are Windows error codes
// (GetLastError), which carry on the numbering of DOS.
#include <windows.h>

#include <cstring>

#include "runtime/file_ops.h"

namespace runtime {

namespace {

// Windows handles are pointers; callers hold small numbers, each a place in this table.
constexpr int max_handles = 32;
HANDLE handles[max_handles];
bool handle_used[max_handles];

int failure() { return -static_cast<int>(GetLastError()); }

HANDLE handle_at(int handle) {
  if (handle < 0 || handle >= max_handles || !handle_used[handle]) return INVALID_HANDLE_VALUE;
  return handles[handle];
}

// A host path (UTF-8, '/' or '\' between components) as the wide string the system takes. The
// resolver has decoded a DOS name's bytes from code page 437 already, so bytes that are not
// UTF-8 name nothing here (never the ANSI code page's characters). Returns 0, or the error.
int wide_path(const char* path, wchar_t* out, int out_chars) {
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, out, out_chars) > 0) return 0;
  return GetLastError() == ERROR_INSUFFICIENT_BUFFER ? ERROR_FILENAME_EXCED_RANGE : ERROR_INVALID_NAME;
}

constexpr int wide_path_max = 1024;

// A positioned transfer names its offset in an OVERLAPPED, even on a handle opened for
// synchronous use; the handle's own file pointer does not matter.
OVERLAPPED at_offset(int64_t offset) {
  OVERLAPPED ov{};
  ov.Offset = static_cast<DWORD>(static_cast<uint64_t>(offset) & 0xFFFFFFFFu);
  ov.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
  return ov;
}

DWORD chunk(size_t n) { return n > 0x7FFFFFFFu ? 0x7FFFFFFFu : static_cast<DWORD>(n); }

// Refuses what a record or text file cannot be: a pipe (it would block or lose the data), and
// writing to a file with the read-only attribute, which the system does not refuse everywhere by
// itself (wine as root). Returns 0 or a Windows error code.
int refusal_of(HANDLE h, bool writing_existing) {
  DWORD type = GetFileType(h);
  if (type == FILE_TYPE_PIPE) return ERROR_ACCESS_DENIED;
  if (type != FILE_TYPE_DISK || !writing_existing) return 0;
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(h, &info)) return static_cast<int>(GetLastError());
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return ERROR_ACCESS_DENIED;
  return (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? ERROR_ACCESS_DENIED : 0;
}

// Opens with sharing for reading, writing and deleting, so the BBS and other programs keep
// using the file meanwhile; a program that holds it without sharing makes the open busy. The read-only attribute refuses writing (access denied); a directory
// cannot be opened without backup semantics, so it is refused the same way. Devices such as NUL
// work as they are.
int host_open(const char* path, int mode) {
  DWORD access = 0;
  DWORD disposition = OPEN_EXISTING;
  switch (mode) {
    case open_read: access = GENERIC_READ; break;
    case open_read_write: access = GENERIC_READ | GENERIC_WRITE; break;
    case open_create: access = GENERIC_READ | GENERIC_WRITE; disposition = OPEN_ALWAYS; break;
    default: return -ERROR_INVALID_PARAMETER;
  }
  wchar_t wide[wide_path_max];
  if (int e = wide_path(path, wide, wide_path_max)) return -e;
  int slot = 0;
  while (slot < max_handles && handle_used[slot]) ++slot;
  if (slot == max_handles) return -ERROR_TOO_MANY_OPEN_FILES;
  // OPEN_ALWAYS makes a missing file and never cuts one: callers cut after taking the lock.
  // A file made here has no attributes, so it can be written.
  HANDLE h = CreateFileW(wide, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD e = GetLastError();
    // Another program has it open without sharing what we ask: busy, not refused.
    return e == ERROR_SHARING_VIOLATION || e == ERROR_LOCK_VIOLATION ? open_busy : -static_cast<int>(e);
  }
  bool created = disposition == OPEN_ALWAYS && GetLastError() != ERROR_ALREADY_EXISTS;
  int refusal = refusal_of(h, (access & GENERIC_WRITE) != 0 && !created);
  if (refusal != 0) {
    CloseHandle(h);
    return -refusal;
  }
  handles[slot] = h;
  handle_used[slot] = true;
  return slot;
}

// CloseHandle; the slot is free whatever it reports.
int host_close(int handle) {
  HANDLE h = handle_at(handle);
  if (h == INVALID_HANDLE_VALUE) return -ERROR_INVALID_HANDLE;
  handle_used[handle] = false;
  return CloseHandle(h) ? 0 : failure();
}

// ReadFile at an offset; at or past the end it reads nothing.
long host_read_at(int handle, void* buffer, size_t n, int64_t offset) {
  HANDLE h = handle_at(handle);
  if (h == INVALID_HANDLE_VALUE) return -ERROR_INVALID_HANDLE;
  OVERLAPPED ov = at_offset(offset);
  DWORD got = 0;
  if (ReadFile(h, buffer, chunk(n), &got, &ov)) return static_cast<long>(got);
  // Reading at or past the end is a short read of nothing, not an error.
  if (GetLastError() == ERROR_HANDLE_EOF) return 0;
  return failure();
}

// WriteFile at an offset.
long host_write_at(int handle, const void* buffer, size_t n, int64_t offset) {
  HANDLE h = handle_at(handle);
  if (h == INVALID_HANDLE_VALUE) return -ERROR_INVALID_HANDLE;
  OVERLAPPED ov = at_offset(offset);
  DWORD put = 0;
  if (WriteFile(h, buffer, chunk(n), &put, &ov)) return static_cast<long>(put);
  return failure();
}

// GetFileSizeEx; what is no disk file (a device) has no length: 0.
int64_t host_size(int handle) {
  HANDLE h = handle_at(handle);
  if (h == INVALID_HANDLE_VALUE) return -ERROR_INVALID_HANDLE;
  if (GetFileType(h) != FILE_TYPE_DISK) return 0;
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(h, &size)) return failure();
  return static_cast<int64_t>(size.QuadPart);
}

// SetFileInformationByHandle with the new end of the file.
int host_truncate(int handle, int64_t len) {
  HANDLE h = handle_at(handle);
  if (h == INVALID_HANDLE_VALUE) return -ERROR_INVALID_HANDLE;
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = len;
  return SetFileInformationByHandle(h, FileEndOfFileInfo, &end, sizeof end) ? 0 : failure();
}

// FlushFileBuffers: the file's data and its size reach the disk. What is no disk file has no
// flush: a device answers it with an invalid handle (NUL, a console) or a pipe would wait for its
// reader, so the call is not made and the answer is the one for a flush the file cannot have,
// which the caller decides on.
int host_sync(int handle) {
  HANDLE h = handle_at(handle);
  if (h == INVALID_HANDLE_VALUE) return -ERROR_INVALID_HANDLE;
  if (GetFileType(h) != FILE_TYPE_DISK) return -ERROR_INVALID_FUNCTION;
  return FlushFileBuffers(h) ? 0 : failure();
}

// Nothing to do: Windows gives programs no sync of a directory (a directory handle needs backup
// semantics), and NTFS keeps a created entry in its journal.
int host_sync_dir(const char*) { return 0; }

// LockFileEx with LOCKFILE_FAIL_IMMEDIATELY: a lock another handle holds is a lock violation.
// Windows locks are mandatory, so the lock lies past any record (lock_offset), where nobody reads.
int host_try_lock(int handle) {
  HANDLE h = handle_at(handle);
  if (h == INVALID_HANDLE_VALUE) return -ERROR_INVALID_HANDLE;
  OVERLAPPED ov = at_offset(lock_offset);
  if (LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, static_cast<DWORD>(lock_length), 0, &ov))
    return 0;
  DWORD e = GetLastError();
  return e == ERROR_LOCK_VIOLATION || e == ERROR_IO_PENDING ? lock_busy : -static_cast<int>(e);
}

// UnlockFileEx; a lock not held is no error, as on POSIX (Windows says ERROR_NOT_LOCKED, wine
// ERROR_LOCK_VIOLATION).
int host_unlock(int handle) {
  HANDLE h = handle_at(handle);
  if (h == INVALID_HANDLE_VALUE) return -ERROR_INVALID_HANDLE;
  OVERLAPPED ov = at_offset(lock_offset);
  if (UnlockFileEx(h, 0, static_cast<DWORD>(lock_length), 0, &ov)) return 0;
  DWORD e = GetLastError();
  return e == ERROR_NOT_LOCKED || e == ERROR_LOCK_VIOLATION ? 0 : -static_cast<int>(e);
}

// GetFileAttributesW; a missing entry, or a bad name on the way, is entry_none.
int host_kind(const char* path) {
  wchar_t wide[wide_path_max];
  if (int e = wide_path(path, wide, wide_path_max)) return e == ERROR_INVALID_NAME ? entry_none : -e;
  DWORD attributes = GetFileAttributesW(wide);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    DWORD e = GetLastError();
    if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND || e == ERROR_INVALID_NAME ||
        e == ERROR_BAD_NETPATH || e == ERROR_BAD_NET_NAME || e == ERROR_DIRECTORY)
      return entry_none;
    return -static_cast<int>(e);
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return entry_directory;
  if (attributes & FILE_ATTRIBUTE_DEVICE) return entry_other;
  return entry_file;
}

// FindFirstFileExW and FindNextFileW, without "." and "..".
int host_list_dir(const char* path, void (*each)(void* ctx, const char* name), void* ctx) {
  wchar_t pattern[wide_path_max];
  if (int e = wide_path(path, pattern, wide_path_max - 2)) return -e;
  size_t n = wcslen(pattern);
  if (n > 0 && pattern[n - 1] != L'/' && pattern[n - 1] != L'\\') pattern[n++] = L'\\';
  pattern[n++] = L'*';
  pattern[n] = L'\0';
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileExW(pattern, FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return failure();
  do {
    const wchar_t* w = found.cFileName;
    if (w[0] == L'.' && (w[1] == L'\0' || (w[1] == L'.' && w[2] == L'\0'))) continue;
    char name[MAX_PATH * 3];
    if (WideCharToMultiByte(CP_UTF8, 0, w, -1, name, sizeof name, nullptr, nullptr) > 0) each(ctx, name);
  } while (FindNextFileW(search, &found));
  DWORD e = GetLastError();
  FindClose(search);
  return e == ERROR_NO_MORE_FILES ? 0 : -static_cast<int>(e);
}

// Windows cannot ask about a lock without taking it: the lock is taken and given back at once.
// It lies past the records, so nobody's reads or writes meet it meanwhile.
int host_lock_held(int handle) {
  HANDLE h = handle_at(handle);
  if (h == INVALID_HANDLE_VALUE) return -ERROR_INVALID_HANDLE;
  OVERLAPPED ov = at_offset(lock_offset);
  if (LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, static_cast<DWORD>(lock_length), 0,
                 &ov)) {
    OVERLAPPED back = at_offset(lock_offset);
    return UnlockFileEx(h, 0, static_cast<DWORD>(lock_length), 0, &back) ? 0 : failure();
  }
  DWORD e = GetLastError();
  return e == ERROR_LOCK_VIOLATION || e == ERROR_IO_PENDING ? 1 : -static_cast<int>(e);
}

// A directory opened for the right to add a file: the system checks its access list as a
// creation would, and no file is made.
int host_may_create(const char* directory) {
  wchar_t wide[wide_path_max];
  if (int e = wide_path(directory, wide, wide_path_max)) return -e;
  HANDLE h = CreateFileW(wide, FILE_ADD_FILE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return failure();
  CloseHandle(h);
  return 0;
}

int host_read_link(const char*, LinkInfo*) { return 0; }

}  // namespace

const FileOps host_file_ops = {.open = host_open, .close = host_close, .read_at = host_read_at,
                               .write_at = host_write_at, .size = host_size, .truncate = host_truncate,
                               .sync = host_sync, .sync_dir = host_sync_dir, .try_lock = host_try_lock,
                               .unlock = host_unlock, .kind = host_kind, .list_dir = host_list_dir,
                               .lock_held = host_lock_held, .may_create = host_may_create,
                               .read_link = host_read_link};

FileOps file_ops = host_file_ops;

}  // namespace runtime

// The Windows file operations. Each is one system call (or two), with no retry: short counts and
// errors go back to the callers, which decide them in one place each. Errors are Windows error
// codes (GetLastError), which carry on the numbering of DOS.
#include <windows.h>

#include <cstring>

#include "runtime/file_ops.h"
#include "runtime/io_codes.h"

namespace runtime {

// The Windows errors as the run-time error codes, as DOS gave them; a test walks this table.
// 2 to 5 stay as they are; the critical errors 19 to 31 become 150 plus their offset from 19.
// An error that is not here has no closer DOS meaning and becomes io_general_failure.
static const struct {
  DWORD host_error;
  int16_t code;
} host_errors[] = {
    {ERROR_FILE_NOT_FOUND, io_file_not_found},          // 2
    {ERROR_PATH_NOT_FOUND, io_path_not_found},          // 3
    {ERROR_TOO_MANY_OPEN_FILES, io_too_many_open_files},  // 4
    {ERROR_ACCESS_DENIED, io_access_denied},            // 5
    {ERROR_INVALID_HANDLE, io_bad_handle},              // 6
    {ERROR_WRITE_PROTECT, io_write_protected},          // 19 -> 150
    {ERROR_BAD_UNIT, 151},                              // 20
    {ERROR_NOT_READY, io_drive_not_ready},              // 21 -> 152
    {ERROR_BAD_COMMAND, 153},                           // 22
    {ERROR_CRC, 154},                                   // 23
    {ERROR_BAD_LENGTH, 155},                            // 24
    {ERROR_SEEK, 156},                                  // 25
    {ERROR_NOT_DOS_DISK, 157},                          // 26
    {ERROR_SECTOR_NOT_FOUND, 158},                      // 27
    {ERROR_OUT_OF_PAPER, 159},                          // 28
    {ERROR_WRITE_FAULT, 160},                           // 29
    {ERROR_READ_FAULT, 161},                            // 30
    {ERROR_GEN_FAILURE, io_hardware_failure},           // 31 -> 162
    {ERROR_SHARING_VIOLATION, io_access_denied},        // 32
    {ERROR_LOCK_VIOLATION, io_access_denied},           // 33
    {ERROR_HANDLE_DISK_FULL, io_disk_write_error},      // 39
    {ERROR_DISK_FULL, io_disk_write_error},             // 112
    {ERROR_FILE_EXISTS, io_access_denied},              // 80
    {ERROR_ALREADY_EXISTS, io_access_denied},           // 183
    {ERROR_INVALID_NAME, io_path_not_found},            // 123
    {ERROR_BAD_PATHNAME, io_path_not_found},            // 161
    {ERROR_FILENAME_EXCED_RANGE, io_path_not_found},    // 206
    {ERROR_DIRECTORY, io_path_not_found},               // 267
};

int16_t host_error_code(int host_error, HostOp op) {
  for (const auto& e : host_errors) {
    if (e.host_error != static_cast<DWORD>(host_error)) continue;
    // Out of room is a disk write error on a write; elsewhere (creating an entry) it is a refusal.
    if (e.code == io_disk_write_error && op != HostOp::write) return io_access_denied;
    return e.code;
  }
  return io_general_failure;
}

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

// A host path (UTF-8, '/' or '\' between components) as the wide string the system takes.
// Names that are not UTF-8 are taken in the ANSI code page. Returns false when it does not fit.
bool wide_path(const char* path, wchar_t* out, int out_chars) {
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, out, out_chars) > 0) return true;
  return MultiByteToWideChar(CP_ACP, 0, path, -1, out, out_chars) > 0;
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
// using the file meanwhile. The read-only attribute refuses writing (access denied); a directory
// cannot be opened without backup semantics, so it is refused the same way. Devices such as NUL
// work as they are.
int host_open(const char* path, int mode) {
  DWORD access = 0;
  DWORD disposition = OPEN_EXISTING;
  switch (mode) {
    case open_read: access = GENERIC_READ; break;
    case open_read_write: access = GENERIC_READ | GENERIC_WRITE; break;
    case open_create: access = GENERIC_READ | GENERIC_WRITE; disposition = OPEN_ALWAYS; break;
    case open_append: access = GENERIC_WRITE; break;
    default: return -ERROR_INVALID_PARAMETER;
  }
  wchar_t wide[wide_path_max];
  if (!wide_path(path, wide, wide_path_max)) return -ERROR_FILENAME_EXCED_RANGE;
  int slot = 0;
  while (slot < max_handles && handle_used[slot]) ++slot;
  if (slot == max_handles) return -ERROR_TOO_MANY_OPEN_FILES;
  // OPEN_ALWAYS makes a missing file and never cuts one: callers cut after taking the lock.
  // A file made here has no attributes, so it can be written.
  HANDLE h = CreateFileW(wide, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return failure();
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

int host_close(int handle) {
  HANDLE h = handle_at(handle);
  if (h == INVALID_HANDLE_VALUE) return -ERROR_INVALID_HANDLE;
  handle_used[handle] = false;
  return CloseHandle(h) ? 0 : failure();
}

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

long host_write_at(int handle, const void* buffer, size_t n, int64_t offset) {
  HANDLE h = handle_at(handle);
  if (h == INVALID_HANDLE_VALUE) return -ERROR_INVALID_HANDLE;
  OVERLAPPED ov = at_offset(offset);
  DWORD put = 0;
  if (WriteFile(h, buffer, chunk(n), &put, &ov)) return static_cast<long>(put);
  return failure();
}

int64_t host_size(int handle) {
  HANDLE h = handle_at(handle);
  if (h == INVALID_HANDLE_VALUE) return -ERROR_INVALID_HANDLE;
  if (GetFileType(h) != FILE_TYPE_DISK) return 0;
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(h, &size)) return failure();
  return static_cast<int64_t>(size.QuadPart);
}

int host_truncate(int handle, int64_t len) {
  HANDLE h = handle_at(handle);
  if (h == INVALID_HANDLE_VALUE) return -ERROR_INVALID_HANDLE;
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = len;
  return SetFileInformationByHandle(h, FileEndOfFileInfo, &end, sizeof end) ? 0 : failure();
}

// Windows locks are mandatory, so the lock lies past any record (lock_offset), where nobody
// reads. LOCKFILE_FAIL_IMMEDIATELY and a short sleep between tries keep the wait to its bound.
int host_lock(int handle, uint32_t wait_ms) {
  HANDLE h = handle_at(handle);
  if (h == INVALID_HANDLE_VALUE) return -ERROR_INVALID_HANDLE;
  ULONGLONG deadline = GetTickCount64() + wait_ms;
  for (;;) {
    OVERLAPPED ov = at_offset(lock_offset);
    if (LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, static_cast<DWORD>(lock_length), 0,
                   &ov))
      return 0;
    DWORD e = GetLastError();
    if (e != ERROR_LOCK_VIOLATION && e != ERROR_IO_PENDING) return -static_cast<int>(e);
    if (GetTickCount64() >= deadline) return -ERROR_ACCESS_DENIED;
    Sleep(5);
  }
}

// Giving back a lock not held does nothing, as on POSIX (Windows says ERROR_NOT_LOCKED, wine
// ERROR_LOCK_VIOLATION).
int host_unlock(int handle) {
  HANDLE h = handle_at(handle);
  if (h == INVALID_HANDLE_VALUE) return -ERROR_INVALID_HANDLE;
  OVERLAPPED ov = at_offset(lock_offset);
  if (UnlockFileEx(h, 0, static_cast<DWORD>(lock_length), 0, &ov)) return 0;
  DWORD e = GetLastError();
  return e == ERROR_NOT_LOCKED || e == ERROR_LOCK_VIOLATION ? 0 : -static_cast<int>(e);
}

int host_kind(const char* path) {
  wchar_t wide[wide_path_max];
  if (!wide_path(path, wide, wide_path_max)) return -ERROR_FILENAME_EXCED_RANGE;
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

int host_list_dir(const char* path, void (*each)(void* ctx, const char* name), void* ctx) {
  wchar_t pattern[wide_path_max];
  if (!wide_path(path, pattern, wide_path_max - 2)) return -ERROR_FILENAME_EXCED_RANGE;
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
  if (!wide_path(directory, wide, wide_path_max)) return -ERROR_FILENAME_EXCED_RANGE;
  HANDLE h = CreateFileW(wide, FILE_ADD_FILE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return failure();
  CloseHandle(h);
  return 0;
}

}  // namespace

const FileOps host_file_ops = {
    host_open,     host_close, host_read_at, host_write_at, host_size,
    host_truncate, host_lock,  host_unlock,  host_kind,     host_list_dir,
    host_lock_held, host_may_create,
};

FileOps file_ops = host_file_ops;

}  // namespace runtime

// The Windows file operations. Each entry makes its system call, with what it needs to report
// the result truly (a look at what was opened), and no wait or retry: short counts and errors go
// back to the callers, which decide them in one place each. Errors are Windows error codes
// (GetLastError), which carry on the numbering of DOS.
#include <windows.h>
#include <aclapi.h>
#include <winioctl.h>

#include <cstdio>
#include <cstring>

#include "runtime/file_ops.h"
#include "runtime/file_ops_windows.h"

namespace runtime {

namespace {

// Windows handles are pointers; callers hold small numbers, each a place in this table. Windows
// has no open relative to a directory handle for programs, so an entry held for the walk keeps
// its whole path too, and what is opened in it is opened by that path: the held handle, taken
// without sharing deletion, keeps the directory from being renamed or removed meanwhile, and
// with it the names above it (the system refuses to rename a directory with a handle open
// below it).
constexpr int max_handles = 32;
constexpr int held_path_max = 1024 * 3;
HANDLE handles[max_handles];
bool handle_used[max_handles];
char held_paths[max_handles][held_path_max];

// The path of a held directory, "" for the current one.
const char* path_of(int at) {
  if (at == at_current || at < 0 || at >= max_handles || !handle_used[at]) return "";
  return held_paths[at];
}

// name in the held directory at, as one path. Returns false when it does not fit.
bool path_in(int at, const char* name, char (&out)[held_path_max]) {
  const char* dir = path_of(at);
  size_t n = std::strlen(dir);
  bool sep = n > 0 && dir[n - 1] != '/' && dir[n - 1] != '\\';
  int w = std::snprintf(out, sizeof out, "%s%s%s", dir, sep ? "/" : "", name);
  return w >= 0 && static_cast<size_t>(w) < sizeof out;
}

int free_slot() {
  int slot = 0;
  while (slot < max_handles && handle_used[slot]) ++slot;
  return slot;
}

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

// name in the held directory at as the wide path the system takes, its UTF-8 in path. Returns
// 0, or the error.
int wide_path_in(int at, const char* name, char (&path)[held_path_max], wchar_t (&wide)[wide_path_max]) {
  if (!path_in(at, name, path)) return ERROR_FILENAME_EXCED_RANGE;
  return wide_path(path, wide, wide_path_max);
}

// A positioned transfer names its offset in an OVERLAPPED, even on a handle opened for
// synchronous use; the handle's own file pointer does not matter.
OVERLAPPED at_offset(int64_t offset) {
  OVERLAPPED ov{};
  ov.Offset = static_cast<DWORD>(static_cast<uint64_t>(offset) & 0xFFFFFFFFu);
  ov.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
  return ov;
}

DWORD chunk(size_t n) { return n > 0x7FFFFFFFu ? 0x7FFFFFFFu : static_cast<DWORD>(n); }

// The reparse data of a symbolic link or a mount point (junction), as FSCTL_GET_REPARSE_POINT
// gives it; the system's own declaration lives in the driver kit's headers.
struct ReparseData {
  DWORD tag;
  WORD data_length;
  WORD reserved;
  WORD substitute_offset, substitute_length, print_offset, print_length;
  union {
    struct {
      ULONG flags;
      WCHAR path[1];
    } symlink;
    struct {
      WCHAR path[1];
    } mount_point;
  };
};

}  // namespace

void name_account(PSID sid, char* out, size_t n) {
  wchar_t name[128], domain[128];
  DWORD name_n = 128, domain_n = 128;
  SID_NAME_USE use;
  if (sid != nullptr && LookupAccountSidW(nullptr, sid, name, &name_n, domain, &domain_n, &use)) {
    char u[256], d[256];
    WideCharToMultiByte(CP_UTF8, 0, name, -1, u, sizeof u, nullptr, nullptr);
    WideCharToMultiByte(CP_UTF8, 0, domain, -1, d, sizeof d, nullptr, nullptr);
    std::snprintf(out, n, "%s\\%s", d, u);
  } else {
    std::snprintf(out, n, "an unknown account");
  }
}

PSID run_account() {
  static union {
    TOKEN_USER user;
    unsigned char bytes[256];
  } token_user;
  static int known = -1;
  if (known < 0) {
    known = 0;
    HANDLE token = nullptr;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
      DWORD got = 0;
      known = GetTokenInformation(token, TokenUser, token_user.bytes, sizeof token_user.bytes, &got) ? 1 : 0;
      CloseHandle(token);
    }
  }
  return known == 1 ? token_user.user.User.Sid : nullptr;
}

// Administrators owns what an elevated administrator makes.
int owner_kind_of(PSID owner) {
  if (IsWellKnownSid(owner, WinBuiltinAdministratorsSid)) return owner_administrators;
  if (IsWellKnownSid(owner, WinLocalSystemSid)) return owner_local_system;
  PSID me = run_account();
  return me != nullptr && EqualSid(owner, me) ? owner_run_user : owner_another;
}

namespace {

// What an open handle stands for: 1 when it is a name surrogate (a symbolic link or a junction)
// opened as itself, 0 when it is anything else. Returns -error when that cannot be asked.
int is_link(HANDLE h) {
  if (GetFileType(h) != FILE_TYPE_DISK) return 0;  // a device (NUL, CON) is no link
  // What has no file information (a device that passes for a disk file, as wine shows a Unix
  // one) is no link either; a link opened as itself always has it.
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(h, &info)) return 0;
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return 0;
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (!GetFileInformationByHandleEx(h, FileAttributeTagInfo, &tag, sizeof tag)) return failure();
  return (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && IsReparseTagNameSurrogate(tag.ReparseTag) ? 1 : 0;
}

// The owner and the target of the link a handle holds, read from that handle, so both are that
// one link's whatever the name meanwhile stands for. The owner is told by what its SID is; whose
// links are followed is decided above the table. target: the next path to open, as UTF-8,
// beside the link (path's directory) when the link is relative. Returns 0 or a Windows error.
int link_of(HANDLE h, const char* path, LinkInfo* info) {
  char* target = info->target;
  size_t target_size = sizeof info->target;
  HANDLE again = ReOpenFile(h, READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS);
  if (again == INVALID_HANDLE_VALUE) return static_cast<int>(GetLastError());
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR sd = nullptr;
  DWORD e = GetSecurityInfo(again, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr, &sd);
  CloseHandle(again);
  if (e != ERROR_SUCCESS) return static_cast<int>(e);
  info->owner_kind = owner_kind_of(owner);
  info->owner_uid = 0;
  name_account(owner, info->owner, sizeof info->owner);
  LocalFree(sd);

  alignas(8) unsigned char buffer[MAXIMUM_REPARSE_DATA_BUFFER_SIZE];
  DWORD got = 0;
  if (!DeviceIoControl(h, FSCTL_GET_REPARSE_POINT, nullptr, 0, buffer, sizeof buffer, &got, nullptr))
    return static_cast<int>(GetLastError());
  const ReparseData& r = *reinterpret_cast<const ReparseData*>(buffer);
  const WCHAR* names = nullptr;
  bool relative = false;
  if (r.tag == IO_REPARSE_TAG_SYMLINK) {
    names = r.symlink.path;
    relative = (r.symlink.flags & SYMLINK_FLAG_RELATIVE) != 0;
  } else if (r.tag == IO_REPARSE_TAG_MOUNT_POINT) {
    names = r.mount_point.path;
  } else {
    return ERROR_ACCESS_DENIED;  // another kind of name surrogate: not followed
  }
  // The substitute name is what the system follows: "\??\C:\dir\file", "\??\UNC\server\share\...",
  // or a relative name.
  wchar_t wide[wide_path_max];
  size_t n = r.substitute_length / sizeof(WCHAR);
  const WCHAR* s = names + r.substitute_offset / sizeof(WCHAR);
  if (n >= 4 && s[0] == L'\\' && s[1] == L'?' && s[2] == L'?' && s[3] == L'\\') {
    s += 4;
    n -= 4;
    if (n >= 4 && s[0] == L'U' && s[1] == L'N' && s[2] == L'C' && s[3] == L'\\') {
      s += 3;
      n -= 3;
      wide[0] = L'\\';
      if (n + 2 > wide_path_max) return ERROR_FILENAME_EXCED_RANGE;
      std::memcpy(wide + 1, s, n * sizeof(WCHAR));
      ++n;
      s = wide;
    }
  }
  if (n + 1 > wide_path_max) return ERROR_FILENAME_EXCED_RANGE;
  if (s != wide) std::memcpy(wide, s, n * sizeof(WCHAR));
  wide[n] = L'\0';
  char utf8[wide_path_max * 3];
  if (WideCharToMultiByte(CP_UTF8, 0, wide, -1, utf8, sizeof utf8, nullptr, nullptr) <= 0) return ERROR_INVALID_NAME;
  size_t keep = 0;
  if (relative && path != nullptr)
    for (size_t i = 0; path[i] != '\0'; ++i)
      if (path[i] == '/' || path[i] == '\\') keep = i + 1;
  int w = std::snprintf(target, target_size, "%.*s%s", static_cast<int>(keep), path == nullptr ? "" : path, utf8);
  return w < 0 || static_cast<size_t>(w) >= target_size ? ERROR_FILENAME_EXCED_RANGE : 0;
}

// Refuses what a record or text file cannot be: a pipe (it would block or lose the data),
// anything written that is neither a disk file nor a character device (NUL), and writing to a
// file with the read-only attribute, which the system does not refuse everywhere by itself (wine
// as root). Returns 0 or a Windows error code.
int refusal_of(HANDLE h, bool writing, bool writing_existing) {
  DWORD type = GetFileType(h);
  if (type == FILE_TYPE_PIPE) return ERROR_ACCESS_DENIED;
  if (writing && type != FILE_TYPE_DISK && type != FILE_TYPE_CHAR) return ERROR_ACCESS_DENIED;
  if (type != FILE_TYPE_DISK || !writing_existing) return 0;
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(h, &info)) return static_cast<int>(GetLastError());
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return ERROR_ACCESS_DENIED;
  return (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? ERROR_ACCESS_DENIED : 0;
}

// Opens with sharing for reading, writing and deleting, so the BBS and other programs keep
// using the file meanwhile; a program that holds it without sharing makes the open busy. The
// read-only attribute refuses writing (access denied); a directory cannot be opened without
// backup semantics, so it is refused the same way. Devices such as NUL work as they are.
// The name is opened as itself (FILE_FLAG_OPEN_REPARSE_POINT): a symbolic link or a junction
// there is closed again and reported (open_link), for the walk to judge; a reparse point that is
// no link (a cloud file, deduplication) opens as it is.
int host_open(int at, const char* name, int mode) {
  DWORD access = 0;
  DWORD disposition = OPEN_EXISTING;
  switch (mode) {
    case open_read: access = GENERIC_READ; break;
    case open_read_write: access = GENERIC_READ | GENERIC_WRITE; break;
    case open_create: access = GENERIC_READ | GENERIC_WRITE; disposition = OPEN_ALWAYS; break;
    default: return -ERROR_INVALID_PARAMETER;
  }
  int slot = free_slot();
  if (slot == max_handles) return -ERROR_TOO_MANY_OPEN_FILES;
  char path[held_path_max];
  wchar_t wide[wide_path_max];
  if (int e = wide_path_in(at, name, path, wide)) return -e;
  // OPEN_ALWAYS makes a missing file and never cuts one: callers cut after taking the lock.
  // A file made here has no attributes, so it can be written.
  HANDLE h = CreateFileW(wide, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, disposition,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD e = GetLastError();
    // Another program has it open without sharing what we ask: busy, not refused.
    return e == ERROR_SHARING_VIOLATION || e == ERROR_LOCK_VIOLATION ? open_busy : -static_cast<int>(e);
  }
  bool created = disposition == OPEN_ALWAYS && GetLastError() != ERROR_ALREADY_EXISTS;
  int link = is_link(h);
  if (link != 0) {
    CloseHandle(h);
    return link < 0 ? link : open_link;
  }
  bool writing = (access & GENERIC_WRITE) != 0;
  int refusal = refusal_of(h, writing, writing && !created);
  if (refusal != 0) {
    CloseHandle(h);
    return -refusal;
  }
  handles[slot] = h;
  handle_used[slot] = true;
  held_paths[slot][0] = '\0';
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
int host_sync_dir(int) { return 0; }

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

// GetFileAttributesW; a missing entry, or a bad name on the way, is entry_none. A network's
// answers are given as they come: which of them mean absent is io_codes' to say. A reparse point
// is opened as itself to tell a link from one that is none.
int host_kind(int at, const char* name) {
  char path[held_path_max];
  wchar_t wide[wide_path_max];
  if (int e = wide_path_in(at, name, path, wide)) return e == ERROR_INVALID_NAME ? entry_none : -e;
  DWORD attributes = GetFileAttributesW(wide);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    DWORD e = GetLastError();
    if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND || e == ERROR_INVALID_NAME || e == ERROR_DIRECTORY)
      return entry_none;
    // A device has no attributes to give (wine answers so for a Unix device): it is there, and
    // no file; the open decides on it.
    if (e == ERROR_INVALID_PARAMETER || e == ERROR_INVALID_FUNCTION) return entry_other;
    return -static_cast<int>(e);
  }
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    HANDLE h = CreateFileW(wide, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return failure();
    int link = is_link(h);
    CloseHandle(h);
    if (link < 0) return link;
    if (link > 0) return entry_link;
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return entry_directory;
  if (attributes & FILE_ATTRIBUTE_DEVICE) return entry_other;
  return entry_file;
}

// FindFirstFileExW and FindNextFileW, without "." and "..".
int host_list_dir(int at, void (*each)(void* ctx, const char* name), void* ctx) {
  const char* path = at == at_current ? "." : path_of(at);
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
int host_may_create(int at) {
  const char* directory = at == at_current ? "." : path_of(at);
  wchar_t wide[wide_path_max];
  if (int e = wide_path(directory, wide, wide_path_max)) return -e;
  HANDLE h = CreateFileW(wide, FILE_ADD_FILE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return failure();
  CloseHandle(h);
  return 0;
}

// The last component opened as itself; a name surrogate's owner and target, as the open judges them.
int host_read_link(const char* path, LinkInfo* info) {
  wchar_t wide[wide_path_max];
  if (int e = wide_path(path, wide, wide_path_max)) return -e;
  HANDLE h = CreateFileW(wide, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return failure();
  int link = is_link(h);
  int e = link <= 0 ? 0
                    : link_of(h, nullptr, info);
  CloseHandle(h);
  if (link < 0) return link;
  return e != 0 ? -e : link;
}

// The entry opened as itself, with backup semantics so that a directory opens too, shared for
// reading and writing but not for deleting: while held, nobody renames or removes it. A name
// surrogate's owner and target are read from that handle; a volume mount point is no link to
// follow but the directory it is.
int host_hold(int at, const char* name, EntryInfo* info) {
  int slot = free_slot();
  if (slot == max_handles) return -ERROR_TOO_MANY_OPEN_FILES;
  char path[held_path_max];
  wchar_t wide[wide_path_max];
  if (int e = wide_path_in(at, name, path, wide)) return -e;
  HANDLE h = CreateFileW(wide, FILE_READ_ATTRIBUTES | READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return failure();
  BY_HANDLE_FILE_INFORMATION file{};
  bool known = GetFileInformationByHandle(h, &file) != 0;
  info->device = known ? file.dwVolumeSerialNumber : 0;
  info->inode = known ? (static_cast<uint64_t>(file.nFileIndexHigh) << 32 | file.nFileIndexLow) : 0;
  int link = is_link(h);
  int e = link < 0 ? -link : 0;
  if (link > 0) {
    info->kind = entry_link;
    e = link_of(h, nullptr, &info->link);
    for (char* c = info->link.target; *c; ++c)
      if (*c == '\\') *c = '/';
    // "Volume{...}": a volume mounted here, which is the directory itself.
    if (e == 0 && std::strncmp(info->link.target, "Volume{", 7) == 0) info->kind = entry_directory;
  } else if (GetFileType(h) != FILE_TYPE_DISK) {
    info->kind = entry_other;
  } else {
    info->kind = known && (file.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? entry_directory : entry_file;
  }
  if (e != 0) {
    CloseHandle(h);
    return -e;
  }
  handles[slot] = h;
  handle_used[slot] = true;
  std::memcpy(held_paths[slot], path, sizeof path);
  return slot;
}

// The file's count of names, from its handle.
int host_names(int handle) {
  HANDLE h = handle_at(handle);
  if (h == INVALID_HANDLE_VALUE) return -ERROR_INVALID_HANDLE;
  BY_HANDLE_FILE_INFORMATION file{};
  if (!GetFileInformationByHandle(h, &file)) return GetFileType(h) == FILE_TYPE_DISK ? failure() : 1;
  return file.nNumberOfLinks > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(file.nNumberOfLinks);
}

}  // namespace

const FileOps host_file_ops = {.open = host_open, .close = host_close, .read_at = host_read_at,
                               .write_at = host_write_at, .size = host_size, .truncate = host_truncate,
                               .sync = host_sync, .sync_dir = host_sync_dir, .try_lock = host_try_lock,
                               .unlock = host_unlock, .kind = host_kind, .list_dir = host_list_dir,
                               .lock_held = host_lock_held, .may_create = host_may_create,
                               .read_link = host_read_link, .hold = host_hold, .names = host_names};

FileOps file_ops = host_file_ops;

}  // namespace runtime

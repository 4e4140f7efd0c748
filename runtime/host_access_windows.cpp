/*
 * Fills the facts from the path's attributes and its volume's flags. Owner, group, groups and link
 * count keep the empty values of the initial reset. The run's account is named first, so it is
 * there even when the path cannot be looked at.
 */
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "runtime/file_ops_windows.h"
#include "runtime/host_access.h"

namespace runtime {

bool access_facts(const char* host_path, AccessFacts& f) {
  f = {};
  name_account(run_account(), f.user, sizeof f.user);
  wchar_t wide[1024];
  // Invalid UTF-8, or a path over 1024 units with its NUL, fails here; the -1 has the NUL
  // converted too, which ends the loop below.
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, host_path, -1, wide, 1024) <= 0) return false;
  for (wchar_t* p = wide; *p; ++p)
    if (*p == L'/') *p = L'\\';
  DWORD attributes = GetFileAttributesW(wide);
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  bool read_only = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
  std::snprintf(f.mode, sizeof f.mode, "%s", read_only ? "read-only" : "");
  f.no_write_bit = read_only;
  f.user_may_write = !read_only;
  f.user_may_read = true;
  f.not_a_file = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  wchar_t root[1024];
  DWORD flags = 0;
  // If either call fails, read_only_fs stays false.
  if (GetVolumePathNameW(wide, root, 1024) &&
      GetVolumeInformationW(root, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0))
    f.read_only_fs = (flags & FILE_READ_ONLY_VOLUME) != 0;
  return true;
}

bool program_date(int& year, int& month, int& day) {
  wchar_t path[1024];
  DWORD n = GetModuleFileNameW(nullptr, path, 1024);
  // A path cut to fit returns the full buffer size, so 1024 means truncated.
  if (n == 0 || n >= 1024) return false;
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path, GetFileExInfoStandard, &data)) return false;
  FILETIME local{};
  SYSTEMTIME t{};
  if (!FileTimeToLocalFileTime(&data.ftLastWriteTime, &local) || !FileTimeToSystemTime(&local, &t)) return false;
  year = t.wYear;
  month = t.wMonth;
  day = t.wDay;
  return true;
}

}  // namespace runtime

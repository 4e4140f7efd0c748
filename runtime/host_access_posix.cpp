/*
 * Gathers the facts from the process's effective ids and one stat of the entry, then works out
 * access from the mode bits alone. Who the run is gets filled in before stat, so it survives a
 * failed lookup. The program's date comes separately, from the running executable's modification
 * time.
 */
#include <grp.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "runtime/file_ops_posix.h"
#include "runtime/host_access.h"
#include "runtime/link_rules.h"

namespace runtime {

namespace {

// Falls back to the bare number when the group has no entry or its entry overflows the buffer.
void name_group(gid_t gid, char* out, size_t n) {
  struct group gr{}, *found = nullptr;
  char buffer[4096];
  if (getgrgid_r(gid, &gr, buffer, sizeof buffer, &found) == 0 && found != nullptr)
    std::snprintf(out, n, "gid %u (%.40s)", static_cast<unsigned>(gid), gr.gr_name);
  else
    std::snprintf(out, n, "gid %u", static_cast<unsigned>(gid));
}

// The effective gid is tested on its own because POSIX does not promise that getgroups lists it.
bool in_groups(gid_t gid) {
  if (gid == getegid()) return true;
  gid_t list[64];
  int n = getgroups(64, list);
  for (int i = 0; i < n; ++i)
    if (list[i] == gid) return true;
  return false;
}

}  // namespace

bool access_facts(const char* host_path, AccessFacts& f) {
  f = {};
  name_user(geteuid(), f.user, sizeof f.user);
  name_group(getegid(), f.groups, sizeof f.groups);
  gid_t list[64];
  int n = getgroups(64, list);
  for (int i = 0; i < n; ++i) {
    if (list[i] == getegid()) continue;
    char one[80];
    name_group(list[i], one, sizeof one);
    size_t used = std::strlen(f.groups);
    // The 3 covers the comma, the space and the NUL, so a name is left out whole, not cut: with
    // 240 bytes used, 12 more pass (255), 13 do not.
    if (used + std::strlen(one) + 3 >= sizeof f.groups) break;
    std::snprintf(f.groups + used, sizeof f.groups - used, ", %s", one);
  }
  f.superuser = geteuid() == 0;
  struct stat st{};
  if (stat(host_path, &st) != 0) return false;
  f.names = st.st_nlink > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(st.st_nlink);
  static const char letters[] = "rwxrwxrwx";
  char bits[10];
  // The mask moves from owner read down to others' execute: 0640 gives "rw-r-----".
  for (int i = 0; i < 9; ++i) bits[i] = (st.st_mode & (0400 >> i)) ? letters[i] : '-';
  bits[9] = '\0';
  std::snprintf(f.mode, sizeof f.mode, "%04o (%s)", static_cast<unsigned>(st.st_mode & 07777), bits);
  name_user(st.st_uid, f.owner, sizeof f.owner);
  f.owner_other = !owner_trusted(owner_numbered, static_cast<uint32_t>(st.st_uid), host_run_user());
  name_group(st.st_gid, f.group, sizeof f.group);
  f.no_write_bit = (st.st_mode & 0222) == 0;
  f.user_is_owner = st.st_uid == geteuid();
  f.user_in_group = in_groups(st.st_gid);
  // One class alone decides, owner before group before others, as POSIX does: the owner of an 0044
  // file may not read it, though others may.
  mode_t write_bit = f.user_is_owner ? S_IWUSR : f.user_in_group ? S_IWGRP : S_IWOTH;
  f.user_may_write = (st.st_mode & write_bit) != 0;
  mode_t read_bit = f.user_is_owner ? S_IRUSR : f.user_in_group ? S_IRGRP : S_IROTH;
  f.user_may_read = (st.st_mode & read_bit) != 0;
  f.not_a_file = !S_ISREG(st.st_mode) && !S_ISCHR(st.st_mode);
  struct statvfs vfs{};
  f.read_only_fs = statvfs(host_path, &vfs) == 0 && (vfs.f_flag & ST_RDONLY) != 0;
  return true;
}

bool program_date(int& year, int& month, int& day) {
  struct stat st{};
  if (stat("/proc/self/exe", &st) != 0) return false;
  struct tm local{};
  if (localtime_r(&st.st_mtime, &local) == nullptr) return false;
  year = local.tm_year + 1900;
  month = local.tm_mon + 1;
  day = local.tm_mday;
  return true;
}

}  // namespace runtime

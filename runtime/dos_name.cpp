// DOS names as host paths. A DOS directory tree copied to another host keeps its upper-case
// names and the BBS's records keep their backslash paths; this turns both into host paths that
// exist, looking each component up case-insensitively where the host's names have a case. The
// bytes of a DOS name are code page 437, as the BBS wrote them: a byte above 0x7F stands for
// that character, which the host names in UTF-8 (and a POSIX directory copied byte for byte
// may still hold the raw byte).
#include "runtime/dos_name.h"

#include <cstring>

#include "runtime/cp437.h"
#include "runtime/dos_name_host.h"
#include "runtime/file_ops.h"
#include "runtime/io_codes.h"

namespace runtime {

namespace {

struct Path {
  char text[host_path_max];
  size_t length;
};

bool join(Path& p, const char* component, size_t n) {
  size_t sep = (p.length > 0 && p.text[p.length - 1] != '/') ? 1 : 0;
  if (p.length + sep + n + 1 > sizeof p.text) return false;
  if (sep) p.text[p.length++] = '/';
  std::memcpy(p.text + p.length, component, n);
  p.length += n;
  p.text[p.length] = '\0';
  return true;
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_ignoring_case(const char* a, const char* b, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return b[n] == '\0';
}

struct Search {
  const char* want;      // the component in UTF-8
  size_t want_length;
  const char* raw;       // its code page 437 bytes, where the host may hold them as they are; or null
  size_t raw_length;
  char best[256];
  bool found;
};

void consider(void* ctx, const char* name) {
  Search& s = *static_cast<Search*>(ctx);
  if (!same_ignoring_case(s.want, name, s.want_length) &&
      (s.raw == nullptr || !same_ignoring_case(s.raw, name, s.raw_length)))
    return;
  if (std::strlen(name) >= sizeof s.best) return;
  if (!s.found || std::strcmp(name, s.best) < 0) {
    std::strcpy(s.best, name);
    s.found = true;
  }
}

// A step's answer besides the I/O codes: the name is absent by its exact spelling, and the
// directory cannot be listed to look for it in another case, so whether it is there is unknown.
constexpr int16_t name_unknown = -1;

struct Component {
  char utf8[host_path_max];  // the name as the host spells the characters
  size_t length;
  bool raw_differs;          // it held bytes above 0x7F, which a POSIX host may hold as they are
};

// A DOS name's component, its code page 437 bytes above 0x7F as UTF-8. Returns false when it
// does not fit.
bool decode(const char* bytes, size_t n, Component& c) {
  c.length = 0;
  c.raw_differs = false;
  for (size_t i = 0; i < n; ++i) {
    uint8_t b = static_cast<uint8_t>(bytes[i]);
    if (c.length + 3 >= sizeof c.utf8) return false;
    if (b < 0x80) {
      c.utf8[c.length++] = static_cast<char>(b);
      continue;
    }
    c.length += static_cast<size_t>(cp437_utf8(b, c.utf8 + c.length));
    c.raw_differs = true;
  }
  c.utf8[c.length] = '\0';
  return true;
}

// Kind of the entry p names: entry_none only where the host says there is no such entry;
// any other failure of the look is the caller's failure (its code, as an I/O code, is returned
// negated).
int kind_at(const Path& p) {
  int k = file_ops.kind(p.text);
  if (k >= 0 || host_error_is_absent(-k)) return k < 0 ? entry_none : k;
  return -host_error_code(-k, HostOp::open);
}

// Appends to p the entry of directory p named like component: the exact name when it exists,
// else the first case-insensitive match in byte order. Returns 0 with *kind set; io_file_not_found
// when there is no such entry; name_unknown when the exact name is absent and the directory cannot
// be listed; io_path_not_found when the result would not fit; or the code of a failed look.
// Unless the entry is found, p ends as it came, with the component in UTF-8 after it when
// after_missing and the name is absent.
int16_t step(Path& p, const char* component, size_t n, int* kind, bool after_missing = false) {
  if ((n == 1 && component[0] == '.') || (n == 2 && component[0] == '.' && component[1] == '.')) {
    if (!join(p, component, n)) return io_path_not_found;
    *kind = entry_directory;
    return 0;
  }
  Component c;
  if (!decode(component, n, c)) return io_path_not_found;
  bool raw = c.raw_differs && host_names_may_be_bytes();
  size_t before = p.length;
  // The exact name first (a stat needs only the right to search the directory), then its code
  // page 437 bytes as they are, then a listing.
  for (int pass = 0; pass < (raw ? 2 : 1); ++pass) {
    if (!(pass == 0 ? join(p, c.utf8, c.length) : join(p, component, n))) return io_path_not_found;
    int k = kind_at(p);
    if (k < 0) return static_cast<int16_t>(-k);
    if (k != entry_none) {
      *kind = k;
      return 0;
    }
    p.length = before;
    p.text[p.length] = '\0';
  }
  Search s{c.utf8, c.length, raw ? component : nullptr, n, {}, false};
  int listed = file_ops.list_dir(p.length ? p.text : ".", consider, &s);
  if (listed < 0 && !host_error_is_absent(-listed)) {
    int16_t code = host_error_code(-listed, HostOp::open);
    return code == io_access_denied ? name_unknown : code;
  }
  if (listed < 0 || !s.found) {
    if (after_missing && !join(p, c.utf8, c.length)) return io_path_not_found;
    return io_file_not_found;
  }
  if (!join(p, s.best, std::strlen(s.best))) return io_path_not_found;
  int k = kind_at(p);
  if (k < 0) return static_cast<int16_t>(-k);
  *kind = k;
  return 0;
}

// Walks the directory components of name[from..to) below p. Returns 0; io_path_not_found when
// one is missing or no directory; name_unknown when one may lie in a directory that cannot be
// listed; or the code of a failed look.
int16_t walk_directories(Path& p, const char* name, size_t from, size_t to) {
  size_t i = from;
  while (i < to) {
    size_t j = i;
    while (j < to && name[j] != '/') ++j;
    if (j > i) {
      int kind = entry_none;
      int16_t code = step(p, name + i, j - i, &kind);
      if (code == io_file_not_found || (code == 0 && kind != entry_directory)) return io_path_not_found;
      if (code != 0) return code;
    }
    i = j + 1;
  }
  return 0;
}

// A walk's answer as the resolver gives it: a name that cannot be known is a refusal.
int16_t walk_code(int16_t code) { return code == name_unknown ? int16_t{io_access_denied} : code; }

// Looks the file up in directory p (or keeps the asked name when creating). A name that ends in a
// separator names no file: it is a file not found, like a file missing from a directory that
// exists. A name that cannot be known there is access denied, whether creating or not: another
// case of it may be there, and a second file of the name must not be made beside it.
int16_t finish(Path& p, const char* file, size_t n, bool creating, char* out, size_t out_size) {
  if (n == 0) return io_file_not_found;
  int kind = entry_none;
  int16_t code = step(p, file, n, &kind, creating);
  if (code == io_file_not_found && creating) code = 0;
  if (code != 0) return walk_code(code);
  if (p.length + 1 > out_size) return io_path_not_found;
  std::memcpy(out, p.text, p.length + 1);
  return 0;
}

// The name with '/' between its components, and the directory that holds its last component,
// found as resolve_dos_name does. Returns 0 with dir, file and file_length set, or a code.
int16_t locate(const char* dos_name, char (&name)[host_path_max], Path& dir, const char** file, size_t* file_length,
               bool split_only = false) {
  size_t n = std::strlen(dos_name);
  *file = name;
  *file_length = 0;
  if (n + 1 > sizeof name) return io_path_not_found;
  for (size_t i = 0; i <= n; ++i) name[i] = dos_name[i] == '\\' ? '/' : dos_name[i];

  size_t start = 0;
  bool has_drive = n >= 2 && name[1] == ':' &&
                   ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
  if (has_drive) start = 2;
  bool rooted = name[start] == '/';
  bool host_absolute = !has_drive && dos_name[0] == '/';

  // The file is the last component; the directories are what comes before it.
  size_t last = n;
  while (last > start && name[last - 1] != '/') --last;
  *file = name + last;
  *file_length = n - last;
  if (split_only) return 0;

  Path& p = dir;
  p = Path{{0}, 0};
  // \\server\share\: a share, the host's own where it has them; never a rooted path on the
  // current drive. Where the host has none, a name in backslashes names nothing there, while
  // one in slashes alone is a POSIX host path from the root.
  if (!has_drive && name[0] == '/' && name[1] == '/') {
    size_t share = host_share_root_length(name);
    if (share == 0 && (dos_name[0] == '\\' || dos_name[1] == '\\')) return io_path_not_found;
    if (share > 0) {
      if (share > last) return io_path_not_found;  // no room for a file below the share
      std::memcpy(p.text, name, share);
      p.text[share] = '\0';
      p.length = share;
      return walk_code(walk_directories(p, name, share, last));
    }
  }
  if (host_absolute) {
    join(p, "/", 1);
    return walk_code(walk_directories(p, name, 1, last));
  }
  if (!rooted) return walk_code(walk_directories(p, name, start, last));

  // A name that may lie in a directory that cannot be listed leaves the search undecided: a
  // match further up is then no answer, since the nearer one may be the real one.
  bool unknown = false;
  // On a host with drives the path stands as it is, where its directories exist.
  Path drive{{0}, 0};
  drive.length = host_drive_root(has_drive ? name[0] : 0, drive.text, sizeof drive.text);
  if (drive.length > 0) {
    int16_t code = walk_directories(drive, name, start + 1, last);
    if (code == 0) {
      p = drive;
      return 0;
    }
    if (code == name_unknown) unknown = true;
    else if (code != io_path_not_found) return code;
  }

  // A drive root: the nearest ancestor of the current directory, itself first, that holds the
  // whole directory part. The file is then looked up there only, so all names built on one data
  // path land in one directory. Only a directory that is not there sends the search further up;
  // any other failure of a look ends it with that failure.
  Path ancestor{{0}, 0};
  if (!host_current_directory(ancestor.text, sizeof ancestor.text)) return io_path_not_found;
  ancestor.length = std::strlen(ancestor.text);
  size_t root = host_root_length(ancestor.text);
  for (;;) {
    p = ancestor;
    int16_t code = walk_directories(p, name, start + 1, last);
    if (code == 0) return unknown ? io_access_denied : 0;
    if (code == name_unknown) unknown = true;
    else if (code != io_path_not_found) return code;
    if (ancestor.length <= root) return io_path_not_found;
    while (ancestor.length > root && ancestor.text[ancestor.length - 1] != '/') --ancestor.length;
    if (ancestor.length > root) --ancestor.length;  // drop the separator too, but keep the root
    ancestor.text[ancestor.length] = '\0';
  }
}

}  // namespace

int16_t resolve_dos_name(const char* dos_name, bool creating, char* out, size_t out_size) {
  char name[host_path_max];
  Path dir;
  const char* file = nullptr;
  size_t file_length = 0;
  int16_t code = locate(dos_name, name, dir, &file, &file_length);
  if (code != 0) return code;
  return finish(dir, file, file_length, creating, out, out_size);
}

int16_t resolve_dos_directory(const char* dos_name, char* out, size_t out_size, size_t* file_at) {
  char name[host_path_max];
  Path dir;
  const char* file = nullptr;
  size_t file_length = 0;
  int16_t code = locate(dos_name, name, dir, &file, &file_length, out == nullptr);
  *file_at = static_cast<size_t>(file - name);
  if (out == nullptr) return 0;
  if (code != 0) return code;
  if (dir.length + 1 > out_size) return io_path_not_found;
  std::memcpy(out, dir.text, dir.length + 1);
  return 0;
}

int16_t resolve_in_directory(const char* host_directory, const char* file, bool creating, char* out,
                             size_t out_size) {
  Path dir{{0}, 0};
  size_t n = std::strlen(host_directory);
  if (n + 1 > sizeof dir.text) return io_path_not_found;
  std::memcpy(dir.text, host_directory, n + 1);
  dir.length = n;
  return finish(dir, file, std::strlen(file), creating, out, out_size);
}

}  // namespace runtime

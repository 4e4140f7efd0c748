// DOS names as host paths. A DOS directory tree copied to another host keeps its upper-case
// names and the BBS's records keep their backslash paths; this turns both into host paths that
// exist, looking each component up case-insensitively where the host's names have a case.
#include "runtime/dos_name.h"

#include <cstring>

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
  const char* want;
  size_t want_length;
  char best[256];
  bool found;
};

void consider(void* ctx, const char* name) {
  Search& s = *static_cast<Search*>(ctx);
  if (!same_ignoring_case(s.want, name, s.want_length)) return;
  if (std::strlen(name) >= sizeof s.best) return;
  if (!s.found || std::strcmp(name, s.best) < 0) {
    std::strcpy(s.best, name);
    s.found = true;
  }
}

enum Found { found_none, found_entry, found_error };

// Appends to p the entry of directory p named like component: the exact name when it exists,
// else the first case-insensitive match in byte order. found_error: the result would not fit.
Found step(Path& p, const char* component, size_t n, int* kind) {
  if ((n == 1 && component[0] == '.') || (n == 2 && component[0] == '.' && component[1] == '.')) {
    if (!join(p, component, n)) return found_error;
    *kind = entry_directory;
    return found_entry;
  }
  size_t before = p.length;
  if (!join(p, component, n)) return found_error;
  int k = file_ops.kind(p.text);
  if (k != entry_none) {
    *kind = k < 0 ? entry_other : k;  // an entry we may not look into: let the open say why
    return found_entry;
  }
  p.length = before;
  p.text[p.length] = '\0';
  Search s{component, n, {}, false};
  if (file_ops.list_dir(p.length ? p.text : ".", consider, &s) < 0 || !s.found) return found_none;
  if (!join(p, s.best, std::strlen(s.best))) return found_error;
  k = file_ops.kind(p.text);
  *kind = k < 0 ? entry_other : k;
  return found_entry;
}

// Walks the directory components of name[from..to) below p. Returns 0, or io_path_not_found.
int16_t walk_directories(Path& p, const char* name, size_t from, size_t to) {
  size_t i = from;
  while (i < to) {
    size_t j = i;
    while (j < to && name[j] != '/') ++j;
    if (j > i) {
      int kind = entry_none;
      if (step(p, name + i, j - i, &kind) != found_entry || kind != entry_directory) return io_path_not_found;
    }
    i = j + 1;
  }
  return 0;
}

// Looks the file up in directory p (or keeps the asked name when creating). A name that ends in a
// separator names no file: it is a file not found, like a file missing from a directory that exists.
int16_t finish(Path& p, const char* file, size_t n, bool creating, char* out, size_t out_size) {
  if (n == 0) return io_file_not_found;
  int kind = entry_none;
  size_t before = p.length;
  Found f = step(p, file, n, &kind);
  if (f == found_error) return io_path_not_found;
  if (f == found_none) {
    if (!creating) return io_file_not_found;
    p.length = before;
    p.text[p.length] = '\0';
    if (!join(p, file, n)) return io_path_not_found;
  }
  if (p.length + 1 > out_size) return io_path_not_found;
  std::memcpy(out, p.text, p.length + 1);
  return 0;
}

}  // namespace

int16_t resolve_dos_name(const char* dos_name, bool creating, char* out, size_t out_size) {
  char name[host_path_max];
  size_t n = std::strlen(dos_name);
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
  const char* file = name + last;
  size_t file_length = n - last;

  Path p{{0}, 0};
  if (host_absolute) {
    join(p, "/", 1);
    int16_t code = walk_directories(p, name, 1, last);
    if (code != 0) return code;
    return finish(p, file, file_length, creating, out, out_size);
  }
  if (!rooted) {
    int16_t code = walk_directories(p, name, start, last);
    if (code != 0) return code;
    return finish(p, file, file_length, creating, out, out_size);
  }

  // On a host with drives the path stands as it is, where its directories exist.
  Path drive{{0}, 0};
  drive.length = host_drive_root(has_drive ? name[0] : 0, drive.text, sizeof drive.text);
  if (drive.length > 0 && walk_directories(drive, name, start + 1, last) == 0)
    return finish(drive, file, file_length, creating, out, out_size);

  // A drive root: the nearest ancestor of the current directory, itself first, that holds the
  // whole directory part. The file is then looked up there only, so all names built on one data
  // path land in one directory.
  Path ancestor{{0}, 0};
  if (!host_current_directory(ancestor.text, sizeof ancestor.text)) return io_path_not_found;
  ancestor.length = std::strlen(ancestor.text);
  size_t root = host_root_length(ancestor.text);
  for (;;) {
    Path p2 = ancestor;
    if (walk_directories(p2, name, start + 1, last) == 0)
      return finish(p2, file, file_length, creating, out, out_size);
    if (ancestor.length <= root) return io_path_not_found;
    while (ancestor.length > root && ancestor.text[ancestor.length - 1] != '/') --ancestor.length;
    if (ancestor.length > root) --ancestor.length;  // drop the separator too, but keep the root
    ancestor.text[ancestor.length] = '\0';
  }
}

}  // namespace runtime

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

enum Found { found_none, found_entry, found_error };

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

// Kind of the entry p names, an entry we may not look into counting as another kind: the open
// then says why.
int kind_at(const Path& p) {
  int k = file_ops.kind(p.text);
  return k < 0 ? entry_other : k;
}

// Appends to p the entry of directory p named like component: the exact name when it exists,
// else the first case-insensitive match in byte order. found_error: the result would not fit.
// Unless the entry is found, p ends as it came, with the component in UTF-8 after it when
// after_missing.
Found step(Path& p, const char* component, size_t n, int* kind, bool after_missing = false) {
  if ((n == 1 && component[0] == '.') || (n == 2 && component[0] == '.' && component[1] == '.')) {
    if (!join(p, component, n)) return found_error;
    *kind = entry_directory;
    return found_entry;
  }
  Component c;
  if (!decode(component, n, c)) return found_error;
  bool raw = c.raw_differs && host_names_may_be_bytes();
  size_t before = p.length;
  if (!join(p, c.utf8, c.length)) return found_error;
  int k = kind_at(p);
  if (k != entry_none) {
    *kind = k;
    return found_entry;
  }
  p.length = before;
  p.text[p.length] = '\0';
  if (raw) {
    if (!join(p, component, n)) return found_error;
    k = kind_at(p);
    if (k != entry_none) {
      *kind = k;
      return found_entry;
    }
    p.length = before;
    p.text[p.length] = '\0';
  }
  Search s{c.utf8, c.length, raw ? component : nullptr, n, {}, false};
  if (file_ops.list_dir(p.length ? p.text : ".", consider, &s) < 0 || !s.found) {
    if (after_missing && !join(p, c.utf8, c.length)) return found_error;
    return found_none;
  }
  if (!join(p, s.best, std::strlen(s.best))) return found_error;
  *kind = kind_at(p);
  return found_entry;
}

NameResolution last;

void note_error(int16_t code, NameFault fault, size_t at, size_t length, const Path& in, size_t in_length) {
  if (last.error_count < name_errors_kept) {
    NameError& e = last.errors[last.error_count];
    e.code = code;
    e.fault = fault;
    e.at = static_cast<uint16_t>(at);
    e.length = static_cast<uint16_t>(length);
    std::memcpy(e.in, in.text, in_length);
    e.in[in_length] = '\0';
  }
  ++last.error_count;
}

// Walks the directory components of name[from..to) below p. Returns 0, or io_path_not_found.
int16_t walk_directories(Path& p, const char* name, size_t from, size_t to) {
  size_t i = from;
  while (i < to) {
    size_t j = i;
    while (j < to && name[j] != '/') ++j;
    if (j > i) {
      int kind = entry_none;
      size_t before = p.length;
      Found f = step(p, name + i, j - i, &kind);
      if (f != found_entry || kind != entry_directory) {
        NameFault fault = f == found_error ? fault_too_long : f == found_none ? fault_missing : fault_not_directory;
        note_error(io_path_not_found, fault, i, j - i, p, before);
        return io_path_not_found;
      }
    }
    i = j + 1;
  }
  return 0;
}

// Looks the file up in directory p (or keeps the asked name when creating). A name that ends in a
// separator names no file: it is a file not found, like a file missing from a directory that exists.
// file lies at file_at in the name.
int16_t finish(Path& p, const char* file, size_t n, size_t file_at, bool creating, char* out, size_t out_size) {
  if (p.length == 0) {
    std::strcpy(last.directory, ".");
  } else {
    std::memcpy(last.directory, p.text, p.length + 1);
  }
  size_t before = p.length;
  if (n == 0) {
    note_error(io_file_not_found, fault_missing, file_at, 0, p, before);
    return io_file_not_found;
  }
  int kind = entry_none;
  Found f = step(p, file, n, &kind, creating);
  if (f == found_error) {
    note_error(io_path_not_found, fault_too_long, file_at, n, p, before);
    return io_path_not_found;
  }
  if (f == found_none && !creating) {
    note_error(io_file_not_found, fault_missing, file_at, n, p, before);
    return io_file_not_found;
  }
  if (p.length + 1 > out_size) {
    note_error(io_path_not_found, fault_too_long, file_at, n, p, before);
    return io_path_not_found;
  }
  std::memcpy(out, p.text, p.length + 1);
  std::memcpy(last.path, p.text, p.length + 1);
  return 0;
}

void set_base(const Path& p) { std::memcpy(last.base, p.text, p.length + 1); }

int16_t resolve(const char* dos_name, bool creating, char* out, size_t out_size) {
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
  size_t last_at = n;
  while (last_at > start && name[last_at - 1] != '/') --last_at;
  const char* file = name + last_at;
  size_t file_length = n - last_at;

  Path p{{0}, 0};
  // \\server\share\: a share, the host's own where it has them; never a rooted path on the
  // current drive. Where the host has none, a name in backslashes names nothing there, while
  // one in slashes alone is a POSIX host path from the root.
  if (!has_drive && name[0] == '/' && name[1] == '/') {
    size_t share = host_share_root_length(name);
    if (share == 0 && (dos_name[0] == '\\' || dos_name[1] == '\\')) {
      last.rule = rule_unc;
      return io_path_not_found;
    }
    if (share > 0) {
      last.rule = rule_unc;
      if (share > last_at) return io_path_not_found;  // no room for a file below the share
      std::memcpy(p.text, name, share);
      p.text[share] = '\0';
      p.length = share;
      set_base(p);
      int16_t code = walk_directories(p, name, share, last_at);
      if (code != 0) return code;
      return finish(p, file, file_length, last_at, creating, out, out_size);
    }
  }
  if (host_absolute) {
    last.rule = rule_host_path;
    join(p, "/", 1);
    set_base(p);
    int16_t code = walk_directories(p, name, 1, last_at);
    if (code != 0) return code;
    return finish(p, file, file_length, last_at, creating, out, out_size);
  }
  if (!rooted) {
    last.rule = rule_relative;
    std::strcpy(last.base, ".");
    int16_t code = walk_directories(p, name, start, last_at);
    if (code != 0) return code;
    return finish(p, file, file_length, last_at, creating, out, out_size);
  }

  // On a host with drives the path stands as it is, where its directories exist.
  last.rule = has_drive ? rule_drive : rule_rooted;
  Path drive{{0}, 0};
  drive.length = host_drive_root(has_drive ? name[0] : 0, drive.text, sizeof drive.text);
  if (drive.length > 0) {
    set_base(drive);
    if (walk_directories(drive, name, start + 1, last_at) == 0)
      return finish(drive, file, file_length, last_at, creating, out, out_size);
  }

  // A drive root: the nearest ancestor of the current directory, itself first, that holds the
  // whole directory part. The file is then looked up there only, so all names built on one data
  // path land in one directory.
  last.searched = true;
  last.base[0] = '\0';
  Path ancestor{{0}, 0};
  if (!host_current_directory(ancestor.text, sizeof ancestor.text)) return io_path_not_found;
  ancestor.length = std::strlen(ancestor.text);
  size_t root = host_root_length(ancestor.text);
  for (;;) {
    Path p2 = ancestor;
    if (walk_directories(p2, name, start + 1, last_at) == 0) {
      set_base(ancestor);
      return finish(p2, file, file_length, last_at, creating, out, out_size);
    }
    if (ancestor.length <= root) return io_path_not_found;
    while (ancestor.length > root && ancestor.text[ancestor.length - 1] != '/') --ancestor.length;
    if (ancestor.length > root) --ancestor.length;  // drop the separator too, but keep the root
    ancestor.text[ancestor.length] = '\0';
  }
}

}  // namespace

int16_t resolve_dos_name(const char* dos_name, bool creating, char* out, size_t out_size) {
  last.code = 0;
  last.rule = rule_relative;
  last.searched = false;
  last.base[0] = '\0';
  last.directory[0] = '\0';
  last.path[0] = '\0';
  last.error_count = 0;
  last.code = resolve(dos_name, creating, out, out_size);
  return last.code;
}

const NameResolution& last_resolution() { return last; }

}  // namespace runtime

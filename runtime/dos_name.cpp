// DOS names as host paths. A DOS directory tree copied to another host keeps its upper-case
// names and the BBS's records keep their backslash paths; this turns both into host paths that
// exist, looking each component up case-insensitively where the host's names have a case. The
// bytes of a DOS name are code page 437, as the BBS wrote them: a byte above 0x7F stands for
// that character, which the host names in UTF-8 (and a POSIX directory copied byte for byte
// may still hold the raw byte).
#include "runtime/dos_name.h"

#include <cstring>

#include "runtime/ascii_case.h"
#include "runtime/cp437.h"
#include "runtime/dos_name_host.h"
#include "runtime/file_ops.h"
#include "runtime/held_walk.h"
#include "runtime/io_codes.h"
#include "runtime/link_rules.h"

namespace runtime {

namespace {

// A directory as the walk holds it: its text, for display and for the answer, and its handle
// (at_current for the current directory), which the Path owns.
struct Path {
  char text[host_path_max];
  size_t length;
  int held;
};

// Moves p into the directory held: the one it held is let go.
void enter(Path& p, int held) {
  let_go(p.held);
  p.held = held;
}

bool join(Path& p, const char* component, size_t n) {
  size_t sep = (p.length > 0 && p.text[p.length - 1] != '/') ? 1 : 0;
  if (p.length + sep + n + 1 > sizeof p.text) return false;
  if (sep) p.text[p.length++] = '/';
  std::memcpy(p.text + p.length, component, n);
  p.length += n;
  p.text[p.length] = '\0';
  return true;
}

bool same_ignoring_case(const char* a, const char* b, size_t n) { return same_in_any_case(a, b, n) && b[n] == '\0'; }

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

// A step's answer for a loop of links (or more links than a walk follows), and for another
// user's link, which it does not follow.
constexpr int16_t name_loop = -2;
constexpr int16_t name_refused_link = -3;

// What a failed hold means for a name: absent only where the host says no such entry; a loop of
// links is name_loop; any other failure is the look's code.
int16_t look_failure(int error) {
  if (host_error_is_absent(error)) return io_file_not_found;
  if (host_error_is_loop(error)) return name_loop;
  return host_error_code(error, HostOp::open);
}

// Looks up the entry name in the held directory p. A directory on the way is held (*held), trusted
// links followed to what they lead to (follow); the file itself is only looked at (*held -1), its
// open follows a link there. Returns 0 with *kind set, or its step code (io_file_not_found when
// absent).
int16_t hold_at(const Path& p, const char* name, bool follow, LinkTrail* links, int* kind, int* held) {
  *held = -1;
  if (!follow) {
    int k = file_ops.kind(p.held, name);
    if (k < 0) return look_failure(-k);
    if (k == entry_none) return io_file_not_found;
    *kind = k;
    return 0;
  }
  EntryInfo info;
  int h = file_ops.hold(p.held, name, &info);
  if (h >= 0 && info.kind == entry_link) {
    bool refused = !link_trusted(info.link);
    int link = h;
    h = follow_link(p.held, info.link, links, &info);
    let_go(link);
    if (h < 0 && refused) return name_refused_link;
  }
  if (h < 0) return look_failure(-h);
  *kind = info.kind;
  *held = h;
  return 0;
}

// Finds in the held directory p the entry named like component: the exact name when it exists,
// else the first case-insensitive match in byte order; its name is appended to p's text and
// its handle given in *held (followed through trusted links when follow). Returns 0 with *kind
// set; io_file_not_found when there is no such entry; name_unknown when the exact name is absent
// and the directory cannot be listed; name_loop for a loop of links; io_path_not_found when the
// result would not fit; or the code of a failed look. Unless the entry is found, p's text ends
// as it came, with the component in UTF-8 after it when after_missing and the name is absent.
int16_t step(Path& p, const char* component, size_t n, bool follow, LinkTrail* links, int* kind, int* held,
             bool after_missing = false) {
  *held = -1;
  if ((n == 1 && component[0] == '.') || (n == 2 && component[0] == '.' && component[1] == '.')) {
    char dots[3] = {'.', n == 2 ? '.' : '\0', '\0'};
    int h = -1;
    if (int16_t code = hold_at(p, dots, follow, links, kind, &h)) return code;
    if (!join(p, component, n)) {
      let_go(h);
      return io_path_not_found;
    }
    *held = h;
    return 0;
  }
  Component c;
  if (!decode(component, n, c)) return io_path_not_found;
  bool raw = c.raw_differs && host_names_may_be_bytes();
  size_t before = p.length;
  // The exact name first (a look needs only the right to search the directory), then its code
  // page 437 bytes as they are, then a listing.
  for (int pass = 0; pass < (raw ? 2 : 1); ++pass) {
    const char* name = pass == 0 ? c.utf8 : component;
    size_t length = pass == 0 ? c.length : n;
    char spelt[host_path_max];
    std::memcpy(spelt, name, length);
    spelt[length] = '\0';
    int h = -1;
    int16_t code = hold_at(p, spelt, follow, links, kind, &h);
    if (code != 0 && code != io_file_not_found) return code;
    if (code == 0) {
      if (!join(p, name, length)) {
        let_go(h);
        return io_path_not_found;
      }
      *held = h;
      return 0;
    }
  }
  Search s{c.utf8, c.length, raw ? component : nullptr, n, {}, false};
  int listed = file_ops.list_dir(p.held, consider, &s);
  if (listed < 0 && !host_error_is_absent(-listed)) {
    int16_t code = host_error_code(-listed, HostOp::open);
    return code == io_access_denied ? name_unknown : code;
  }
  if (listed < 0 || !s.found) {
    if (after_missing && !join(p, c.utf8, c.length)) return io_path_not_found;
    return io_file_not_found;
  }
  int h = -1;
  if (int16_t code = hold_at(p, s.best, follow, links, kind, &h)) return code;
  if (!join(p, s.best, std::strlen(s.best))) {
    let_go(h);
    p.length = before;
    p.text[before] = '\0';
    return io_path_not_found;
  }
  *held = h;
  return 0;
}

// Keeps in to a directory as a host shows it: "." for the current one, no separator at the end
// but a root's.
void keep_directory(char (&to)[host_path_max], const Path& p, size_t length) {
  if (length == 0) {
    std::strcpy(to, ".");
    return;
  }
  std::memcpy(to, p.text, length);
  if (length > 1 && p.text[length - 1] == '/' && p.text[length - 2] != ':' && p.text[length - 2] != '/') --length;
  to[length] = '\0';
}

void keep_error(NameError& e, int16_t code, NameFault fault, size_t at, size_t length, const Path& in,
                size_t in_length) {
  e.code = code;
  e.fault = fault;
  e.at = static_cast<uint16_t>(at);
  e.length = static_cast<uint16_t>(length);
  std::memcpy(e.in, in.text, in_length);
  e.in[in_length] = '\0';
}

// Notes a component the walk looked at, and how the look went.
void note_look(NameResolution& r, size_t at, size_t length, bool found, NameFault fault = fault_missing) {
  if (r.step_count < name_steps_kept)
    r.steps[r.step_count] = {static_cast<uint16_t>(at), static_cast<uint16_t>(length), found, fault};
  ++r.step_count;
}

void note_error(NameResolution& r, int16_t code, NameFault fault, size_t at, size_t length, const Path& in,
                size_t in_length) {
  note_look(r, at, length, false, fault);
  if (r.error_count < name_errors_kept) keep_error(r.errors[r.error_count], code, fault, at, length, in, in_length);
  if (r.error_count == 0 || at > r.furthest.at) keep_error(r.furthest, code, fault, at, length, in, in_length);
  ++r.error_count;
}

// Notes a step's failure on a component as the lookup that stopped a walk, and gives the code;
// a directory that is missing is a path not found.
int16_t note_step(NameResolution& r, int16_t code, bool directory, size_t at, size_t length, const Path& in,
                  size_t in_length) {
  NameFault fault = code == io_file_not_found ? fault_missing
                    : code == name_unknown    ? fault_unlisted
                    : code == name_loop       ? fault_loop
                    : code == name_refused_link ? fault_refused_link
                    : code == io_path_not_found ? fault_too_long
                                                : fault_look;
  int16_t noted = code == name_unknown                   ? int16_t{io_access_denied}
                  : code == name_loop                    ? int16_t{io_path_not_found}
                  : code == name_refused_link            ? int16_t{io_access_denied}
                  : directory && code == io_file_not_found ? int16_t{io_path_not_found}
                                                           : code;
  note_error(r, noted, fault, at, length, in, in_length);
  return code;
}

// Walks the directory components of name[from..to) below p, each held in turn (p.held moves
// on), trusted links followed. Returns 0; io_path_not_found when one is missing or no directory;
// name_unknown when one may lie in a directory that cannot be listed; name_loop for a loop of
// links; or the code of a failed look.
int16_t walk_directories(NameResolution& r, Path& p, const char* name, size_t from, size_t to) {
  size_t i = from;
  // Each try of a search upwards starts its links and its looks afresh: they are the last try's.
  r.step_count = 0;
  r.links.count = 0;
  r.links.kept = 0;
  r.links.at_file = false;
  LinkTrail* links = &r.links;
  while (i < to) {
    size_t j = i;
    while (j < to && name[j] != '/') ++j;
    if (j > i) {
      int kind = entry_none;
      int held = -1;
      size_t before = p.length;
      int16_t code = step(p, name + i, j - i, true, links, &kind, &held);
      if (code == 0 && kind != entry_directory) {
        let_go(held);
        p.length = before;
        p.text[before] = '\0';
        note_error(r, io_path_not_found, fault_not_directory, i, j - i, p, before);
        return io_path_not_found;
      }
      if (code != 0) {
        note_step(r, code, true, i, j - i, p, before);
        return code == io_file_not_found || code == name_loop ? int16_t{io_path_not_found} : code;
      }
      note_look(r, i, j - i, true);
      enter(p, held);
    }
    i = j + 1;
  }
  return 0;
}

// A walk's answer as the resolver gives it: a name that cannot be known is a refusal.
int16_t walk_code(int16_t code) {
  if (code == name_unknown || code == name_refused_link) return io_access_denied;
  return code == name_loop ? int16_t{io_path_not_found} : code;
}

// Looks the file up in directory p (or keeps the asked name when creating). A name that ends in a
// separator names no file: it is a file not found, like a file missing from a directory that
// exists. A name that cannot be known there is access denied, whether creating or not: another
// case of it may be there, and a second file of the name must not be made beside it.
// file lies at file_at in the name asked for.
int16_t finish(NameResolution& r, Path& p, const char* file, size_t n, size_t file_at, bool creating, char* out,
               size_t out_size) {
  size_t before = p.length;
  keep_directory(r.directory, p, before);
  if (n == 0) return note_step(r, io_file_not_found, false, file_at, 0, p, before);
  int kind = entry_none;
  int held = -1;
  LinkTrail* links = nullptr;
  // The file itself is not followed here: its open follows a link there, judged as it opens.
  int16_t code = step(p, file, n, false, links, &kind, &held, creating);
  let_go(held);
  // Absent, to be made: the look found nothing, and that is no stop.
  bool to_make = code == io_file_not_found && creating;
  if (to_make) code = 0;
  if (code != 0) return walk_code(note_step(r, code, false, file_at, n, p, before));
  if (p.length + 1 > out_size) return note_step(r, io_path_not_found, false, file_at, n, p, before);
  note_look(r, file_at, n, !to_make);
  std::memcpy(out, p.text, p.length + 1);
  std::memcpy(r.path, p.text, p.length + 1);
  return 0;
}

void set_base(NameResolution& r, const Path& p) { keep_directory(r.base, p, p.length); }

// Holds the root p's text names ("/", "C:/", a share), where the walk begins. A root that cannot
// be held is the look of the first directory below it that failed, name[from..to) holding the
// directories: a root or share that is not there is a path not found. Returns 0, or the code.
int16_t hold_base(NameResolution& r, Path& p, const char* name, size_t from, size_t to) {
  EntryInfo info;
  int h = file_ops.hold(at_current, p.text, &info);
  if (h >= 0) {
    enter(p, h);
    return 0;
  }
  int16_t code = look_failure(-h);
  size_t end = from;
  while (end < to && name[end] != '/') ++end;
  note_step(r, code, true, from, end - from, p, p.length);
  return walk_code(code == io_file_not_found ? int16_t{io_path_not_found} : code);
}

// The name with '/' between its components, and the directory that holds its last component,
// found as resolve_dos_name does. Returns 0 with dir, file and file_length set, or a code.
int16_t locate(NameResolution& r, const char* dos_name, char (&name)[host_path_max], Path& dir, const char** file,
               size_t* file_length, bool split_only = false) {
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
  size_t last_at = n;
  while (last_at > start && name[last_at - 1] != '/') --last_at;
  *file = name + last_at;
  *file_length = n - last_at;
  if (split_only) return 0;

  Path& p = dir;
  p = Path{{0}, 0, at_current};
  // \\server\share\: a share, the host's own where it has them; never a rooted path on the
  // current drive. Where the host has none, a name in backslashes names nothing there, while
  // one in slashes alone is a POSIX host path from the root.
  if (!has_drive && name[0] == '/' && name[1] == '/') {
    size_t share = host_share_root_length(name);
    if (share == 0 && (dos_name[0] == '\\' || dos_name[1] == '\\')) {
      r.rule = rule_unc;
      return io_path_not_found;
    }
    if (share > 0) {
      r.rule = rule_unc;
      if (share > last_at) return io_path_not_found;  // no room for a file below the share
      std::memcpy(p.text, name, share);
      p.text[share] = '\0';
      p.length = share;
      set_base(r, p);
      if (int16_t code = hold_base(r, p, name, share, last_at)) return code;
      return walk_code(walk_directories(r, p, name, share, last_at));
    }
  }
  if (host_absolute) {
    r.rule = rule_host_path;
    join(p, "/", 1);
    set_base(r, p);
    if (int16_t code = hold_base(r, p, name, 1, last_at)) return code;
    return walk_code(walk_directories(r, p, name, 1, last_at));
  }
  if (!rooted) {
    r.rule = rule_relative;
    std::strcpy(r.base, ".");
    return walk_code(walk_directories(r, p, name, start, last_at));
  }
  r.rule = has_drive ? rule_drive : rule_rooted;

  // A name that may lie in a directory that cannot be listed leaves the search undecided: a
  // match further up is then no answer, since the nearer one may be the real one.
  bool unknown = false;
  // On a host with drives the path stands as it is, where its directories exist.
  Path drive{{0}, 0, at_current};
  drive.length = host_drive_root(has_drive ? name[0] : 0, drive.text, sizeof drive.text);
  if (drive.length > 0) {
    set_base(r, drive);
    int16_t code = hold_base(r, drive, name, start + 1, last_at);
    if (code == 0) code = walk_directories(r, drive, name, start + 1, last_at);
    if (code == 0) {
      p = drive;
      return 0;
    }
    let_go(drive.held);
    // The root itself could not be held: no such drive here.
    if (drive.held == at_current) r.drive_missing = true;
    if (code == name_unknown) unknown = true;
    else if (code != io_path_not_found) return walk_code(code);
  }

  // A drive root: the nearest ancestor of the current directory, itself first, that holds the
  // whole directory part. The file is then looked up there only, so all names built on one data
  // path land in one directory. Only a directory that is not there sends the search further up;
  // any other failure of a look ends it with that failure. The ancestors are held in turn, each
  // reached by ".." from the one below, and the root is where ".." is the directory itself; their
  // text, for display, is the current directory's as the host gives it.
  r.searched = true;
  r.base[0] = '\0';
  Path ancestor{{0}, 0, at_current};
  if (!host_current_directory(ancestor.text, sizeof ancestor.text)) return io_path_not_found;
  ancestor.length = std::strlen(ancestor.text);
  size_t root = host_root_length(ancestor.text);
  EntryInfo here;
  ancestor.held = file_ops.hold(at_current, ".", &here);
  if (ancestor.held < 0) return walk_code(look_failure(-ancestor.held));
  for (;;) {
    p = ancestor;
    p.held = file_ops.hold(ancestor.held, ".", &here);
    if (p.held < 0) {
      int16_t code = look_failure(-p.held);
      p.held = at_current;
      let_go(ancestor.held);
      return walk_code(code);
    }
    int16_t code = walk_directories(r, p, name, start + 1, last_at);
    if (code == 0) {
      let_go(ancestor.held);
      set_base(r, ancestor);
      return unknown ? io_access_denied : 0;
    }
    enter(p, at_current);
    if (code == name_unknown) unknown = true;
    else if (code != io_path_not_found) {
      let_go(ancestor.held);
      return walk_code(code);
    }
    EntryInfo up;
    int parent = ancestor.length <= root ? -1 : file_ops.hold(ancestor.held, "..", &up);
    bool at_root = ancestor.length <= root || (parent >= 0 && up.device == here.device && up.inode == here.inode);
    if (parent < 0 && !at_root) {
      let_go(ancestor.held);
      return walk_code(look_failure(-parent));
    }
    let_go(ancestor.held);
    if (at_root) {
      let_go(parent);
      return io_path_not_found;
    }
    ancestor.held = parent;
    here = up;
    while (ancestor.length > root && ancestor.text[ancestor.length - 1] != '/') --ancestor.length;
    if (ancestor.length > root) --ancestor.length;  // drop the separator too, but keep the root
    ancestor.text[ancestor.length] = '\0';
  }
}

// Starts the record of a resolution of asked.
void begin(NameResolution& r, const char* asked) {
  r.code = 0;
  r.rule = rule_relative;
  r.searched = false;
  size_t n = std::strlen(asked);
  if (n >= sizeof r.asked) n = sizeof r.asked - 1;
  std::memcpy(r.asked, asked, n);
  r.asked[n] = '\0';
  r.base[0] = '\0';
  r.directory[0] = '\0';
  r.path[0] = '\0';
  r.error_count = 0;
  r.step_count = 0;
  r.links.count = 0;
  r.links.kept = 0;
  r.links.at_file = false;
  r.drive_missing = false;
}

int16_t end(NameResolution& r, int16_t code) {
  r.code = code;
  return code;
}

// Gives the directory's handle to *held, or lets it go when nobody takes it.
int16_t hand_over(Path& dir, int16_t code, int* held) {
  if (code != 0 || held == nullptr) {
    let_go(dir.held);
    if (held != nullptr) *held = at_current;
    return code;
  }
  *held = dir.held;
  return code;
}

}  // namespace

void clear_account(OpenAccount& account) {
  account.unnamed = false;
  begin(account.found, "");
  account.open_code = 0;
  account.waited = false;
  account.open_loop = false;
  account.open_names = 0;
  account.refusal = refusal_untold;
}

void note_unnamed(OpenAccount& account) {
  clear_account(account);
  account.unnamed = true;
}

const LinkMet* refused_link(const OpenAccount& account) {
  const LinkTrail& t = account.found.links;
  for (int i = 0; i < t.kept; ++i)
    if (t.met[i].at_file && !t.met[i].followed) return &t.met[i];
  return nullptr;
}

int16_t resolve_dos_name(const char* dos_name, bool creating, char* out, size_t out_size, int* held,
                         OpenAccount* account) {
  // A caller that keeps no account still has the walk's: its links count against the one cap.
  NameResolution scratch;
  NameResolution& r = account != nullptr ? account->found : scratch;
  if (account != nullptr) account->unnamed = false;
  begin(r, dos_name);
  char name[host_path_max];
  Path dir{{0}, 0, at_current};
  const char* file = nullptr;
  size_t file_length = 0;
  int16_t code = locate(r, dos_name, name, dir, &file, &file_length);
  if (code == 0)
    code = finish(r, dir, file, file_length, static_cast<size_t>(file - name), creating, out, out_size);
  return end(r, hand_over(dir, code, held));
}

int16_t resolve_dos_directory(const char* dos_name, char* out, size_t out_size, size_t* file_at, int* held,
                              OpenAccount* account) {
  char name[host_path_max];
  Path dir{{0}, 0, at_current};
  const char* file = nullptr;
  size_t file_length = 0;
  NameResolution scratch;
  NameResolution& r = account != nullptr ? account->found : scratch;
  if (account != nullptr) account->unnamed = false;
  if (out == nullptr) {
    locate(r, dos_name, name, dir, &file, &file_length, true);
    *file_at = static_cast<size_t>(file - name);
    return 0;
  }
  begin(r, dos_name);
  int16_t code = locate(r, dos_name, name, dir, &file, &file_length);
  *file_at = static_cast<size_t>(file - name);
  if (code == 0) {
    keep_directory(r.directory, dir, dir.length);
    if (dir.length + 1 > out_size) code = io_path_not_found;
    else std::memcpy(out, dir.text, dir.length + 1);
  }
  return end(r, hand_over(dir, code, held));
}

int16_t resolve_in_directory(const char* host_directory, int held_directory, const char* file, bool creating,
                             char* out, size_t out_size, OpenAccount* account) {
  NameResolution scratch;
  NameResolution& r = account != nullptr ? account->found : scratch;
  if (account != nullptr) account->unnamed = false;
  begin(r, file);
  Path dir{{0}, 0, held_directory};
  size_t n = std::strlen(host_directory);
  if (n + 1 > sizeof dir.text) return end(r, io_path_not_found);
  std::memcpy(dir.text, host_directory, n + 1);
  dir.length = n;
  set_base(r, dir);
  // The caller keeps the directory it holds: finish only looks in it.
  return end(r, finish(r, dir, file, std::strlen(file), 0, creating, out, out_size));
}

}  // namespace runtime

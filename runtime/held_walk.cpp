#include "runtime/held_walk.h"

#include <cstring>

#include "runtime/dos_name.h"
#include "runtime/dos_name_host.h"
#include "runtime/io_codes.h"
#include "runtime/io_codes_host.h"
#include "runtime/link_rules.h"

namespace runtime {

void let_go(int held) {
  if (held >= 0) file_ops.close(held);
}

namespace {

// Walks the components of path[0..n) from the held directory dir, which the walk takes over
// (owned: it is closed as the walk moves on). Every component but the last must lead to a
// directory; the last is followed too when it is a link. An empty path holds dir itself again.
// Returns the handle of the entry the path ends at, with info, or -error.
int walk_components(int dir, bool owned, const char* path, size_t n, LinkTrail* links, EntryInfo* info,
                    bool directories = false) {
  size_t i = 0;
  int held = -1;
  while (i < n) {
    size_t j = i;
    while (j < n && path[j] != '/') ++j;
    if (j > i) {
      if (held >= 0) {
        if (info->kind != entry_directory) {
          let_go(held);
          if (owned) let_go(dir);
          return -host_walk_errors.not_directory;
        }
        if (owned) let_go(dir);
        dir = held;
        owned = true;
      }
      char component[host_path_max];
      if (j - i >= sizeof component) {
        if (owned) let_go(dir);
        return -host_walk_errors.not_directory;
      }
      std::memcpy(component, path + i, j - i);
      component[j - i] = '\0';
      held = file_ops.hold(dir, component, info);
      if (held >= 0 && info->kind == entry_link) {
        int link = held;
        held = follow_link(dir, info->link, links, info);
        let_go(link);
      }
      // A directory on the way that is not there is the host's own "path not found".
      bool on_the_way = directories || j < n;
      if (held < 0 && on_the_way && host_error_is_absent(-held)) held = -host_walk_errors.missing_directory;
      if (held < 0) {
        if (owned) let_go(dir);
        return held;
      }
    }
    i = j + 1;
  }
  if (held < 0) {
    held = file_ops.hold(dir, ".", info);
    if (owned) let_go(dir);
    return held;
  }
  if (owned) let_go(dir);
  return held;
}

// The held directory an absolute host path starts from, and how much of it that root takes;
// from itself, not owned, for a relative one.
int start_of(int from, const char* path, size_t* root, bool* owned) {
  *root = host_absolute_root_length(path);
  *owned = *root > 0;
  if (*root == 0) return from;
  char base[host_path_max];
  if (*root >= sizeof base) return -host_walk_errors.not_directory;
  std::memcpy(base, path, *root);
  base[*root] = '\0';
  EntryInfo info;
  return file_ops.hold(at_current, base, &info);
}

}  // namespace

void note_link(LinkTrail* trail, const LinkInfo& link, bool followed) {
  if (trail->kept == links_kept) return;
  LinkMet& m = trail->met[trail->kept++];
  m.followed = followed;
  m.at_file = trail->at_file;
  std::memcpy(m.owner, link.owner, sizeof m.owner);
  m.owner[sizeof m.owner - 1] = '\0';
  std::memcpy(m.target, link.target, sizeof m.target);
  m.target[sizeof m.target - 1] = '\0';
}

int follow_link(int in, const LinkInfo& link, LinkTrail* links, EntryInfo* info) {
  bool trusted = link_trusted(link);
  note_link(links, link, trusted);
  if (!trusted) return -host_walk_errors.refused;
  if (++links->count > link_limit) return -host_walk_errors.loop;
  char target[link_target_max];
  std::memcpy(target, link.target, sizeof target);
  target[sizeof target - 1] = '\0';
  size_t root = 0;
  bool owned = false;
  int dir = start_of(in, target, &root, &owned);
  if (dir < 0 && dir != at_current) return dir;
  return walk_components(dir, owned, target + root, std::strlen(target + root), links, info);
}

int hold_host_path(int from, const char* path, LinkTrail* links, EntryInfo* info) {
  size_t root = 0;
  bool owned = false;
  int dir = start_of(from, path, &root, &owned);
  if (dir < 0 && dir != at_current) return dir;
  return walk_components(dir, owned, path + root, std::strlen(path + root), links, info);
}

int open_in(int dir, const char* name, int mode, LinkTrail* trail) {
  LinkTrail none{};
  LinkTrail& links = trail != nullptr ? *trail : none;
  links.at_file = true;
  int at = dir;
  int owned = -1;
  char next[link_target_max];
  const char* n = name;
  for (;;) {
    int r = file_ops.open(at, n, mode);
    if (r != open_link) {
      let_go(owned);
      return r;
    }
    EntryInfo info;
    int link = file_ops.hold(at, n, &info);
    if (link < 0) {
      let_go(owned);
      return link;
    }
    let_go(link);
    // Another name may have taken the link's place meanwhile; its open is tried again, counted.
    bool trusted = info.kind == entry_link && link_trusted(info.link);
    if (info.kind == entry_link) note_link(&links, info.link, trusted);
    int e = info.kind == entry_link && !trusted ? host_walk_errors.refused : 0;
    if (e == 0 && ++links.count > link_limit) e = host_walk_errors.loop;
    if (e != 0) {
      let_go(owned);
      return -e;
    }
    if (info.kind != entry_link) continue;
    // The target's directories are walked from at (or the root); its last component is opened there.
    std::memcpy(next, info.link.target, sizeof next);
    next[sizeof next - 1] = '\0';
    char* last = std::strrchr(next, '/');
    size_t root = host_absolute_root_length(next);
    int reached = at;
    bool reached_owned = false;
    if (last != nullptr) {
      size_t dir_length = static_cast<size_t>(last - next) + 1;
      char directory[link_target_max];
      std::memcpy(directory, next, dir_length);
      directory[dir_length] = '\0';
      bool root_only = dir_length <= root;
      size_t from = 0;
      bool from_owned = false;
      int start = start_of(at, directory, &from, &from_owned);
      if (start < 0 && start != at_current) {
        let_go(owned);
        return start;
      }
      if (root_only) {
        reached = start;
        reached_owned = from_owned;
      } else {
        EntryInfo d;
        reached = walk_components(start, from_owned, directory + from, dir_length - from, &links, &d, true);
        if (reached >= 0 && d.kind != entry_directory) {
          let_go(reached);
          reached = -host_walk_errors.not_directory;
        }
        if (reached < 0) {
          let_go(owned);
          return reached;
        }
        reached_owned = true;
      }
      n = last + 1;
      if (*n == '\0') n = ".";
    } else {
      n = next;
    }
    if (reached_owned) {
      let_go(owned);
      owned = reached;
      at = reached;
    }
    // Nothing is created through a link: the target must be there.
    if (mode == open_create) mode = open_read_write;
  }
}

int kind_in(int dir, const char* name) {
  int kind = file_ops.kind(dir, name);
  if (kind != entry_link) return kind;
  EntryInfo info;
  int h = file_ops.hold(dir, name, &info);
  if (h >= 0 && info.kind == entry_link) {
    LinkTrail links{};
    int link = h;
    h = follow_link(dir, info.link, &links, &info);
    let_go(link);
  }
  if (h < 0) return host_error_is_absent(-h) ? entry_none : h;
  let_go(h);
  return info.kind;
}

int list_host_directory(const char* path, void (*each)(void* ctx, const char* name), void* ctx) {
  LinkTrail links{};
  EntryInfo info;
  int h = hold_host_path(at_current, path, &links, &info);
  if (h < 0) return h;
  int r = info.kind == entry_directory ? file_ops.list_dir(h, each, ctx) : -host_walk_errors.not_directory;
  let_go(h);
  return r;
}

int open_host_path(const char* path, int mode) {
  const char* slash = std::strrchr(path, '/');
  if (slash == nullptr) return open_in(at_current, path, mode);
  char directory[host_path_max];
  size_t n = static_cast<size_t>(slash - path) + 1;
  if (n >= sizeof directory) return -host_walk_errors.not_directory;
  std::memcpy(directory, path, n);
  directory[n] = '\0';
  LinkTrail links{};
  EntryInfo info;
  int dir = hold_host_path(at_current, directory, &links, &info);
  if (dir < 0) return host_error_is_absent(-dir) ? -host_walk_errors.missing_directory : dir;
  int r = info.kind == entry_directory ? open_in(dir, slash[1] != '\0' ? slash + 1 : ".", mode)
                                       : -host_walk_errors.not_directory;
  let_go(dir);
  return r;
}

}  // namespace runtime

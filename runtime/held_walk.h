// The walk to a file, one component at a time from a held directory: each directory is held
// (file_ops.hold) before the next name is looked up in it, so nothing renamed or swapped on the
// way meanwhile can send the walk elsewhere. A symbolic link anywhere on the way, to a directory
// or to the file, is followed only when its owner is the run's own user or the system's
// (link_trusted, link_rules.h), and the same holds for each link its target leads to; one walk follows at
// most link_limit links, and reaching that is a loop. Errors are negated host errors, as the
// table gives them; a refused link is the host's "access denied".
#pragma once
#include <cstddef>

#include "runtime/file_ops.h"
#include "runtime/open_account.h"

namespace runtime {

constexpr int link_limit = 40;

// Follows the link that hold found in the held directory in: its target, absolute from the host's
// root or relative from in, is walked the same way, and the entry it ends at is held. trail
// counts the links of the whole walk and keeps each one met, followed or refused. Returns the
// handle, with info telling what it is (never a link), or -error.
int follow_link(int in, const LinkInfo& link, LinkTrail* trail, EntryInfo* info);
// Holds what a host path ('/' between its components) names, from the held directory from (from
// the host's root when it is absolute), following trusted links all the way. Returns the handle
// with info, or -error.
int hold_host_path(int from, const char* path, LinkTrail* trail, EntryInfo* info);
// Opens name in the held directory dir as file_ops.open does, following a trusted link there (and
// each link its target leads to) to the file it names; trail holds the links the walk to dir
// followed, within the same cap, and takes those the open meets (null: none before, none kept).
// Nothing is created through a link: a missing target is the host's "no such entry". Returns a
// handle, open_busy, or -error.
int open_in(int dir, const char* name, int mode, LinkTrail* trail = nullptr);
// Notes in trail a link the walk met.
void note_link(LinkTrail* trail, const LinkInfo& link, bool followed);
// The kind of what name in the held directory dir leads to, trusted links followed: entry_none
// where the host says nothing is there, else the kind, or -error.
int kind_in(int dir, const char* name);
// Lists the directory a host path names, reached by the walk. Returns 0, or -error.
int list_host_directory(const char* path, void (*each)(void* ctx, const char* name), void* ctx);
// Opens a host path by the walk: its directories held from the current one (or the root), the
// file opened in the last. Returns what open_in gives.
int open_host_path(const char* path, int mode);
// Lets a held directory go; at_current and -1 are nothing to close.
void let_go(int held);

}  // namespace runtime

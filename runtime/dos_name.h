// DOS names as host paths: backslashes, names in any case, drive letters. The host's own side is
// dos_name_host.h.
#pragma once
#include <cstddef>
#include <cstdint>

namespace runtime {

// The longest host path a run takes, its end included: Linux's PATH_MAX, the longest a system call
// takes (Windows paths stop far sooner, at MAX_PATH).
constexpr size_t host_path_max = 4096;

// Turns a DOS-style name into a host path that exists, through file_ops.kind and file_ops.list_dir.
// creating: the last component may be absent; an entry matching it case-insensitively is reused,
// else the name is kept in the case asked for. Only "no such entry" (and "not a directory") from
// the host means a name is absent; a name whose exact spelling is absent from a directory that
// cannot be listed is unknown there, and the answer is access denied (5): in the search of a drive
// path upwards too, when a match further up would otherwise be taken. Returns 0 with out filled,
// io_path_not_found (3) when a directory on the way is missing, io_file_not_found (2) when the
// file is, 3 when the result would not fit out, 5 for a name that cannot be known, or the code of
// a look that failed (an I/O error: 162).
// The walk holds each directory on the way before it looks in it, and follows a link on the way
// only where its owner is trusted (held_walk.h); the file itself is looked at, not followed: its
// open follows it. With held non-null, the directory that holds the file stays held for its open
// there: *held is its handle (at_current for the current directory), which the caller lets go
// (let_go); on failure *held is at_current.
// How it went is kept for last_resolution.
int16_t resolve_dos_name(const char* name, bool creating, char* out, size_t out_size, int* held = nullptr);
// The host directory that holds a DOS name's last component, found as resolve_dos_name finds it
// ("" for the current directory), with the same codes, and where that component begins in name
// (*file_at): so that several files named on one data path are all opened in the one directory
// it gave; with held non-null, held as resolve_dos_name holds it, so that they are all opened in
// that one directory even when its name is moved meanwhile. With out null only *file_at is
// given, and nothing is looked up.
int16_t resolve_dos_directory(const char* name, char* out, size_t out_size, size_t* file_at, int* held = nullptr);
// The last step of resolve_dos_name alone: file (one DOS component) in the directory that
// resolve_dos_directory gave, held_directory its handle and host_directory its text. Same codes.
int16_t resolve_in_directory(const char* host_directory, int held_directory, const char* file, bool creating,
                             char* out, size_t out_size);

// The rule a name was resolved by, read from its form.
enum NameRule : uint8_t {
  rule_relative,   // DATA\X (or C:DATA\X): below the current directory
  rule_drive,      // C:\DATA\X: the drive's root where the host has drives and it holds DATA,
                   // else the nearest directory at or above the current one that does
  rule_rooted,     // \DATA\X: the same on the current drive
  rule_host_path,  // /data/x: a host path from the root, taken as it is
  rule_unc,        // \\server\share\X: the host's share, where it has shares
};

// Why a lookup stopped a walk.
enum NameFault : uint8_t {
  fault_missing,        // no entry of that name in any case
  fault_not_directory,  // an entry, but no directory, where a directory was needed
  fault_too_long,       // the path would not fit
  fault_unlisted,       // absent by its exact spelling, in a directory that cannot be listed (5)
  fault_look,           // the look itself failed (code)
  fault_loop,           // a loop of links, or more links than one walk follows (3)
  fault_refused_link,   // another user's link on the way, which the walk does not follow (5)
};

// One lookup that stopped a walk: the component, as bytes of the name asked for, the host
// directory it was looked for in ("" for the current directory), and the code it gave.
struct NameError {
  int16_t code;
  NameFault fault;
  uint16_t at, length;
  char in[host_path_max];
};

constexpr int name_errors_kept = 4;

// How the last resolve_dos_name, resolve_dos_directory or resolve_in_directory went, for those
// who tell the sysop (--check): the run and the check resolve through the same code, and this
// says what it met.
struct NameResolution {
  int16_t code;  // what the call returned
  NameRule rule;
  bool searched;  // drive or rooted: sought at or above the current directory, not at the drive's root
  char base[host_path_max];       // the directory the walk began in: ".", "/", the drive's
                                  // root, the directory the search found, the share; "" if none
  char directory[host_path_max];  // the directory that holds (or would hold) the file, as a host
                                  // shows it ("." for the current one); "" if not reached
  char path[host_path_max];       // the answer, when code is 0
  int error_count;                // every lookup that stopped a walk; the first kept in errors
  NameError errors[name_errors_kept];
  NameError furthest;             // of those, the one furthest into the name (the first such):
                                  // in a search upwards, where the best partial match stopped
  int links;                      // the links the walk followed to the file's directory, which
                                  // count against the walk's one cap (held_walk.h) in the open
  bool open_loop;                 // the open of the file found met a loop of links (note_open_loop)
  int open_names;                 // the open of the file found refused it for its names (hard
                                  // links; note_open_names), or 0
};

// What the last of those three met, whoever called it (every open of a named file does).
const NameResolution& last_resolution();
// Notes in it that the open of the file it found, just made, met a loop of links.
void note_open_loop();
// Notes in it that the open of the file it found refused it for having names names.
void note_open_names(int names);

}  // namespace runtime

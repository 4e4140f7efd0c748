// What one open met on its way to its file: how the name resolved (the rule, the base, each stop
// of the walk), each link the walk met, a wait for another program's hold, and why the open was
// refused. It belongs to that open (a field of the file, or the exit handler's own for ERROR.LOG),
// so a later open never changes it; the failure line and --check both word it (errors/diagnosis/
// describe.h). Plain data: the run end leaves every frame by a jump.
#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "runtime/file_ops.h"

namespace runtime {

// The longest host path a run takes, its end included: Linux's PATH_MAX, the longest a system call
// takes (Windows paths stop far sooner, at MAX_PATH).
constexpr size_t host_path_max = 4096;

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

// One lookup that stopped a walk: the component, as bytes of the name asked (NameResolution's
// asked), the host directory it was looked for in ("" for the current directory), and the code it
// gave.
struct NameError {
  int16_t code;
  NameFault fault;
  uint16_t at, length;
  char in[host_path_max];
};

constexpr int name_errors_kept = 4;

// One component a walk looked at, as bytes of the name asked, and how the look went.
struct NameStep {
  uint16_t at, length;
  bool found;       // there, in some case (a directory on the way, or the file)
  NameFault fault;  // else why not
};

constexpr int name_steps_kept = 16;

// One symbolic link a walk met, with its owner and target as the host gives them.
struct LinkMet {
  bool followed;  // its owner is trusted, so the walk went on through it; else refused there
  bool at_file;   // in the file's own place, or on the way of a target that is (not on the way to
                  // the file's directory)
  char owner[64];
  char target[link_target_max];
};

constexpr int links_kept = 8;

// The links of one walk: count is every link it followed, against the walk's one cap
// (held_walk.h: link_limit); the first links_kept it met, followed or refused, in order.
struct LinkTrail {
  int count;
  int kept;
  bool at_file;  // the walk now opens the file: what it meets from here is LinkMet.at_file
  LinkMet met[links_kept];
};

// How a name resolved, as resolve_dos_name, resolve_dos_directory or resolve_in_directory met it.
struct NameResolution {
  int16_t code;  // what the call returned
  NameRule rule;
  bool searched;  // drive or rooted: sought at or above the current directory, not at the drive's root
  char asked[host_path_max];      // the DOS name it was given, that errors' offsets count in
  char base[host_path_max];       // the directory the walk began in: ".", "/", the drive's
                                  // root, the directory the search found, the share; "" if none
  char directory[host_path_max];  // the directory that holds (or would hold) the file, as a host
                                  // shows it ("." for the current one); "" if not reached
  char path[host_path_max];       // the answer, when code is 0
  int step_count;                 // the components the walk looked at (a search: its last try), the
                                  // first name_steps_kept kept in steps, in order
  NameStep steps[name_steps_kept];
  int error_count;                // every lookup that stopped a walk; the first kept in errors
  NameError errors[name_errors_kept];
  NameError furthest;             // of those, the one furthest into the name (the first such):
                                  // in a search upwards, where the best partial match stopped
  LinkTrail links;                // the links the walk followed to the file's directory (of the
                                  // search, its last try), and then the open's at the file
  bool drive_missing;             // the drive named has no root on this host, so the search
                                  // upwards looked instead (where the host has drives)
};

// Why the host refused the open of a file that was found (5, or 150 on a read-only file system),
// as the file's own facts tell: asked only once the refusal is to be told (errors::explain_refusal),
// never by the run on its way.
enum RefusalCause : uint8_t {
  refusal_untold,               // not asked, or the refusal was the walk's (a link, a second name)
  refusal_not_looked,           // the file cannot be looked at, so the host does not say
  refusal_not_a_file,           // a directory or the like in the file's place
  refusal_read_only_fs,         // a read-only file system
  refusal_no_write_bit,         // no write permission for anybody (POSIX): DOS read-only
  refusal_read_only_attribute,  // the read-only attribute (Windows)
  refusal_no_permission,        // the permission bits that apply to this user allow no writing
  refusal_held,                 // another program holds it
  refusal_beyond_mode,          // none of those: an ACL, a security module
};

// One open's account: its name's resolution, and what the open of the file it found met.
struct OpenAccount {
  bool unnamed;  // no name was made to look up: the data path joined to the file's name would pass
                 // 255 characters or hold a NUL byte, so nothing was walked
  NameResolution found;
  int16_t open_code;  // what the open of the file found ended with: 0 opened (or not tried yet)
  bool waited;     // another program held the file at the open's first try, so it waited (or
                   // gave up at the deadline): a lease on POSIX, an unshared hold on Windows
  bool open_loop;  // the open met a loop of links, or more than one walk follows
  int open_names;  // the open refused the file for its names (hard links), or 0
  RefusalCause refusal;  // why the host refused it, once told
};
static_assert(std::is_trivially_destructible_v<OpenAccount>);

// Starts an account afresh: nothing met yet.
void clear_account(OpenAccount& account);
// Starts it afresh as the account of a name that could not be made (unnamed).
void note_unnamed(OpenAccount& account);
// The link the open refused in the file's place (another user's), or null.
const LinkMet* refused_link(const OpenAccount& account);

}  // namespace runtime

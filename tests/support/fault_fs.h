// A file-operations table for tests: it passes every operation on to the host table, records it,
// and makes the chosen ones fail with a host error or store (or read) only their first bytes.
// It is put in place by swapping runtime::file_ops; nothing outside the tests can reach it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace testing_support {

// The entries of runtime::FileOps (lock is try_lock: one event per try); size is the record
// count's (and the append's) size query; sync_dir's path is the directory's. An operation in a
// held directory names the path of what it holds: the directory's path, "/", the name ("." for
// the current directory).
enum class FsOp : uint8_t { open, close, read, write, size, truncate, sync, sync_dir, lock, unlock, kind, list_dir, lock_held, may_create, read_link, hold, names };

struct FsEvent {
  FsOp op;
  int mode;          // open: the runtime::OpenMode
  size_t bytes;      // read, write: bytes asked
  int64_t offset;    // read, write: byte offset; truncate: new length
  long result;       // what the caller got back
  bool faulted;
  std::string path;  // host path; for operations on a handle, the path it was opened with
  bool held;         // close: of an entry the walk held (hold), not of a file opened
};

enum class FaultKind : uint8_t {
  error,    // returns -host_errno and does nothing
  partial,  // read or write: really moves the first partial_bytes bytes and returns that count
            // (a torn write; 0 is a full disk that takes nothing); other operations fail as
            // error does, with EIO when host_errno is 0
};

// Which operations a rule faults: among those of kind op (any when any_op) whose path holds
// path_part (case-insensitive; every path when empty), the matches numbered from first (from 0)
// to first + count - 1.
struct FaultRule {
  long first;
  long count;
  FaultKind kind;
  int host_errno;
  size_t partial_bytes;
  bool any_op;
  FsOp op;
  std::string path_part;
};

// One way to fail an operation, and the run-time error code it must give.
struct FaultVariant {
  const char* label;
  FaultKind kind;
  int host_errno;
  size_t partial_bytes;  // half_of_asked: half of what the operation asked for
  int16_t code;
};
constexpr size_t half_of_asked = static_cast<size_t>(-1);

// The bytes a variant lets through of an operation that asked for asked bytes.
size_t partial_bytes_for(const FaultVariant& v, size_t asked);

// The usual failures of each kind of operation, shared by the fault tables of both tools.
extern const std::vector<FaultVariant> open_failures;         // refusals of an open or a create
extern const std::vector<FaultVariant> record_read_failures;  // a device fault, short reads
extern const std::vector<FaultVariant> write_failures;        // a device fault, full disks, torn writes
extern const std::vector<FaultVariant> device_failures;       // a device fault (sizes, text reads)
extern const std::vector<FaultVariant> close_failures;        // a device fault, full disks and quotas
extern const std::vector<FaultVariant> sync_failures;         // a device fault, full disks and quotas
extern const std::vector<FaultVariant> lookup_failures;       // a look or a listing refused, an I/O error

// A rule for the n-th operation of the run, whatever it is.
FaultRule fault_at(long n, FaultKind kind, int host_errno, size_t partial_bytes = 0);
// A rule for count operations of kind op on paths holding path_part, from its first-th match.
FaultRule fault_matching(FsOp op, const std::string& path_part, long first, long count, FaultKind kind,
                         int host_errno, size_t partial_bytes = 0);

// Puts the recording table in place as runtime::file_ops with these rules; clears the record.
void fault_fs_start(const std::vector<FaultRule>& rules = {});
// Runs action once, just before the first operation of kind op on a path holding path_part
// (case-insensitive): another program changing a file meanwhile, or a signal at that moment.
// fault_fs_start forgets it.
void fault_fs_before(FsOp op, const std::string& path_part, std::function<void()> action);
// Puts runtime::host_file_ops back and closes the handles a run left open, as the end of its
// process would.
void fault_fs_stop();
// Every operation since fault_fs_start, in order.
const std::vector<FsEvent>& fs_events();
// How many operations a rule has faulted since the start.
int fs_faults();

const char* fs_op_name(FsOp op);
// One line naming an event for failure messages: "write 92 at 184 <path>".
std::string describe(const FsEvent& e);
// True when the path's last component equals name, ignoring case.
bool names_file(const std::string& path, const char* name);

}  // namespace testing_support

// Record files: fixed-size records without a header, record k at byte k * size.
// Each operation leaves its outcome in the pending I/O code; follow it with RG_CHECK_IO().
#pragma once
#include <cstdint>

#include "runtime/open_account.h"

namespace runtime {

struct RecordFile {
  char name[256];        // the assigned name, whole (at most 255 characters)
  const char* directory; // the host directory the name is looked up in alone, or null (see assign_in)
  int directory_held;    // that directory's handle, held by whoever gave it
  int directory_links;   // the links the walk to that directory followed
  int handle;            // -1 when closed
  int32_t record_size;
  int32_t position;      // record index of the next read or write
  bool unsynced;         // written (or cut) since it was opened or last synced
  OpenAccount account;   // what its last open met: its own, which no other open changes
};

// Gives f a name of up to 255 characters; f is closed.
void assign(RecordFile& f, const char* name);
// Gives f a name that is one component in a directory that resolve_dos_directory gave and holds
// (host_directory its text, held its handle, links the links its walk followed); both must
// outlive f's opens.
void assign_in(RecordFile& f, const char* host_directory, int held, int links, const char* name);
// Opens the existing file for reading and writing at record 0 (closes it first when open).
void reset(RecordFile& f, int32_t record_size);
// For --check, past a file that a run cannot open for writing: opens the existing file for
// reading only at record 0, so that what the run would read from it can still be judged.
void reset_read_only(RecordFile& f, int32_t record_size);
// Creates the file, an existing one cut to length 0, at record 0. The cut comes after the file's
// lock is taken, and the lock is held until close, so a run changing the file meanwhile finishes
// first and nothing of the two is mixed.
void rewrite(RecordFile& f, int32_t record_size);
// Takes the file's lock between runs (lock_offset in file_ops.h), waiting lock_wait_ms at most
// (lock_wait.h); access denied (5) past that. Held until unlock or close.
void lock(RecordFile& f);
void unlock(RecordFile& f);
// Reads one record at the position into buffer, which then advances; 100 when short.
void read_record(RecordFile& f, void* buffer);
// Reads count records from the position into buffer with one host read, and the position then
// advances by count; 100 when the file holds fewer, the position left where it was.
void read_records(RecordFile& f, void* buffer, int32_t count);
// Writes one record at the position, which then advances; 101 when the disk took fewer bytes.
void write_record(RecordFile& f, const void* buffer);
// The same, and the file's data then reach the disk before it returns: for a record the run
// reports as written before it closes the file. A failed sync is this write's failure (the
// host's code, 101 when the disk is full); a file that cannot be synced (a device) needs none.
void write_record_synced(RecordFile& f, const void* buffer);
// Moves the position to a record index; at or past the end is no error.
void seek(RecordFile& f, int32_t index);
// Number of whole records; 0 with a pending code on failure.
int32_t record_count(RecordFile& f);
// Closes the file. One the run wrote (or cut) is synced first, so what the run reports as
// written is on the disk; a failed sync is the close's failure, and the handle goes all the same.
// A file only read is closed as it is.
void close(RecordFile& f);
// Size of the open file in bytes; 0 with a pending code on failure.
int64_t byte_size(RecordFile& f);
// Cuts the open file back to bytes, keeping the pending code as it is: the clean-up after a failed
// write past the old end, so that no partial record is left behind.
void cut_back(RecordFile& f, int64_t bytes);

}  // namespace runtime

// What the syncs before close cost a run, on the disk the benchmark runs on: the real run bodies
// on the in-memory console, with the file table's sync entries timed.
#pragma once
#include <string>

namespace bench {

struct SyncCost {
  std::string failure;   // "" when the runs went as planned
  double laston_ms, history_ms, renegade_ms, log_ms;  // each file's sync
  double directory_ms;   // the directory's sync after a create
  double total_ms;       // every sync of the run
  int syncs, directory_syncs;
};

// One Torvane run answered Y, Y in bbs_dir (which holds renegade.dat and torvane.cfg).
void torvane_sync_cost(const std::string& bbs_dir, SyncCost& c);
// One Torvane run answered Y in bbs_dir without history.dat: a new ERROR.LOG, its directory synced.
void error_log_sync_cost(const std::string& bbs_dir, SyncCost& c);
// One Kelpward run in dir.
void kelpward_sync_cost(const std::string& dir, SyncCost& c);
// The file system that holds path, by name ("ext4", "tmpfs", ...), and whether it is a tmpfs,
// where a sync has no disk to wait for.
std::string file_system_of(const std::string& path, bool& is_tmpfs);

}  // namespace bench

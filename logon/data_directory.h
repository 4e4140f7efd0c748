// The BBS's data directory as both programs find it: a data file's name made from renegade.dat's
// data path, and the directory part of that name looked up by the DOS-name rules. Torvane's run
// and its check find it so before the first data file; Kelpward's check names it beside its own
// laston.dat.
#pragma once
#include <cstddef>
#include <cstdint>

#include "logon/records.h"
#include "runtime/open_account.h"
#include "runtime/pstring.h"

namespace logon {

// What look_up_data_directory gives when file's name cannot be made from the data path.
constexpr int16_t data_file_unnamed = -1;

// Makes file's name on system's data path (data_file_name) into name, its host text into
// host_name, and finds the host directory that holds it into directory (n bytes; "" for the
// current one), held in *held when held is given (runtime::at_current when it is the current
// directory), and what the look-up met into *account when it is given. Returns 0,
// data_file_unnamed, or the look-up's code.
int16_t look_up_data_directory(const SystemRecord& system, const char* file, runtime::Text& name,
                               char (&host_name)[256], char* directory, size_t n, int* held = nullptr,
                               runtime::OpenAccount* account = nullptr);

}  // namespace logon

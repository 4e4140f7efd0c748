// What torvane says for --help and --version, and how it takes its other arguments.
#pragma once

#include "logon/version.h"
#include "runtime/command_line.h"

namespace logon {

// The usage's paragraph on the data path, and where the manual is: the host's own.
extern const char usage_data_path[];
extern const char usage_manual[];

extern const runtime::ToolCommandLine command_line;

}  // namespace logon

// What torvane says for --help and --version.
#pragma once

namespace logon {

extern const char usage[];
extern const char version_line[];

}  // namespace logon

// What torvane says for --help and --version.
#pragma once

namespace logon {

extern const char usage[];
// The same on every host: the name, the version its banner shows, then the package's.
inline constexpr char version_line[] = "torvane 0.5 (renegade-tools " RG_PACKAGE_VERSION ")\n";

}  // namespace logon

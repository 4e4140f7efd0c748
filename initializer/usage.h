// What kelpward says for --help and --version.
#pragma once

namespace initializer {

extern const char usage[];
// The same on every host: the name, the version its banner shows, then the package's.
inline constexpr char version_line[] = "kelpward 0.05 (renegade-tools " RG_PACKAGE_VERSION ")\n";

}  // namespace initializer

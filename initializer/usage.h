// What kelpward says for --help and --version.
#pragma once

namespace initializer {

extern const char usage[];
extern const char version_line[];

}  // namespace initializer

#include "runtime/command_line.h"

#include <cstdio>
#include <cstring>

namespace runtime {

CommandOption command_option(int argc, const char* const* argv) {
  static const struct {
    const char* text;
    CommandOption option;
  } options[] = {
      {"-h", option_help}, {"--help", option_help},       {"-?", option_help},
      {"/?", option_help}, {"-V", option_version}, {"--version", option_version},
  };
  for (int i = 1; i < argc; ++i)
    for (const auto& o : options)
      if (std::strcmp(argv[i], o.text) == 0) return o.option;
  return option_none;
}

bool answer_command_line(int argc, const char* const* argv, const char* usage, const char* version_line) {
  CommandOption option = command_option(argc, argv);
  if (option == option_none) return false;
  std::fputs(option == option_help ? usage : version_line, stdout);
  std::fflush(stdout);
  return true;
}

}  // namespace runtime

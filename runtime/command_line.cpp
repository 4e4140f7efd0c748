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
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--check") == 0) return option_check;
  return option_none;
}

int answer_command_line(int argc, const char* const* argv, const char* usage, const char* version_line) {
  CommandOption option = command_option(argc, argv);
  if (option != option_help && option != option_version) return -1;
  const char* text = option == option_help ? usage : version_line;
  // As GNU tools do: a text that did not reach its reader (a full disk, a closed pipe) is a failure.
  bool written = std::fputs(text, stdout) >= 0;
  written = std::fflush(stdout) == 0 && written;
  return written && !std::ferror(stdout) ? 0 : exit_unwritten;
}

}  // namespace runtime

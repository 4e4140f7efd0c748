// The few options a sysop may type out of habit. They are answered before anything else, so
// asking for help never clears a screen or touches a file. Every other argument is ignored,
// as batch files may pass some.
#pragma once

namespace runtime {

// The exit code of help, version or a check whose text did not reach its reader.
constexpr int exit_unwritten = 1;

enum CommandOption { option_none = 0, option_help = 1, option_version = 2, option_check = 3 };

// The first help (-h, --help, -?, /?) or version (-V, --version) option among the arguments;
// else option_check when --check is among them, spelt exactly so.
CommandOption command_option(int argc, const char* const* argv);

// What a tool says for help and version: its usage text and its version line (name, the version
// its banner shows, then the package's). Returns -1 when neither was asked for; else the exit code
// the program ends with at once, running nothing: 0, or 1 when the text could not be written.
int answer_command_line(int argc, const char* const* argv, const char* usage, const char* version_line);

}  // namespace runtime

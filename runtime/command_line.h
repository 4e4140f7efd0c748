// The few options a sysop may type out of habit, answered before anything else, so asking for
// help never clears a screen or touches a file; and the arguments a tool refuses, since the
// original tools took none and any other argument is a guess at a feature that does not exist.
#pragma once

namespace runtime {

// The exit code of help, version or a check whose text did not reach its reader.
constexpr int exit_unwritten = 1;
// The exit code of a refused argument: DOS's and Windows's "invalid parameter".
constexpr int exit_refused_argument = 87;

enum CommandOption { option_none = 0, option_help = 1, option_version = 2, option_check = 3 };

// The first help (-h, --help, -?, /?) or version (-V, --version) option among the arguments;
// else option_check when --check is among them, spelt exactly so.
CommandOption command_option(int argc, const char* const* argv);

// What a tool does with an argument that is none of its options.
enum class OtherArguments {
  refused,                 // every one
  ignored_unless_guesses,  // ignored, but for "--" ones and other spellings of the options
};

// The first argument that a tool taking others so refuses, or nullptr when there is none.
const char* refused_argument(int argc, const char* const* argv, OtherArguments others);

struct ToolCommandLine {
  const char* name;           // as the usage names the tool
  const char* const* usage;   // the usage text in pieces, up to a nullptr
  const char* version_line;   // name, the version its banner shows, then the package's
  OtherArguments others;
};

// Answers help and version, wherever they stand, with the usage text or the version line on
// standard output; else refuses an argument with one line on standard error that names it, escaped
// to printable ASCII where errors_ascii says so (a terminal that takes CP437 bytes, as the failure
// line's host names are; nullptr: never). Returns -1 when the run goes on; else the exit code the
// program ends with at once, having read nothing: 0, or 1 when the text could not be written, or
// exit_refused_argument.
int answer_command_line(int argc, const char* const* argv, const ToolCommandLine& tool,
                        bool (*errors_ascii)() = nullptr);

}  // namespace runtime

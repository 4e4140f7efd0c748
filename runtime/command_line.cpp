#include "runtime/command_line.h"

#include <cstdio>
#include <cstring>

#include "runtime/ascii_case.h"
#include "runtime/host_text.h"

namespace runtime {

namespace {

const struct {
  const char* text;
  CommandOption option;
} options[] = {
    {"-h", option_help},      {"--help", option_help},       {"-?", option_help}, {"/?", option_help},
    {"-V", option_version},   {"--version", option_version}, {"--check", option_check},
};

bool is_option(const char* arg) {
  for (const auto& o : options)
    if (std::strcmp(arg, o.text) == 0) return true;
  return false;
}

// The words of the options. A switch that spells one otherwise, in another case, after '/' or
// a single '-', or cut short to its first letters (/check, -C, /H, -ver), is a sysop's guess at
// that option: ignored, it would start a real run where the sysop asked for a check or for help.
// Words and foreign switches that are none of these (1, /N1, NODE1) are what batch files pass.
// Each word with the option it is spelt as, which a refusal names.
const struct {
  const char* word;
  const char* option;
} option_words[] = {{"help", "--help"}, {"version", "--version"}, {"check", "--check"}};

// Whether text is the first letters (one or more) of word, in any case.
bool starts_word(const char* text, const char* word) {
  if (*text == '\0') return false;
  for (; *text != '\0'; ++text, ++word)
    if (*word == '\0' || ascii_lower(*text) != *word) return false;
  return true;
}

// Whether text is word with one letter wrong, missing, added or swapped with the next (in any
// case): "--chek", "--hlep".
bool one_slip_from(const char* text, const char* word) {
  size_t n = std::strlen(text), m = std::strlen(word);
  size_t same = 0;
  while (same < n && same < m && ascii_lower(text[same]) == word[same]) ++same;
  auto rest_is = [&](size_t t, size_t w) {
    for (; t < n && w < m; ++t, ++w)
      if (ascii_lower(text[t]) != word[w]) return false;
    return t == n && w == m;
  };
  if (same == n && same == m) return false;  // the word itself is no slip
  if (n == m)
    return rest_is(same + 1, same + 1) ||
           (same + 1 < n && ascii_lower(text[same]) == word[same + 1] && ascii_lower(text[same + 1]) == word[same] &&
            rest_is(same + 2, same + 2));
  if (n + 1 == m) return rest_is(same, same + 1);
  if (n == m + 1) return rest_is(same + 1, same);
  return false;
}

// The option a switch is a guess at (its word after '/', '-' or "--", cut short or in another
// case, or with one slip of a letter after "--"), or nullptr for none.
const char* meant_option(const char* arg) {
  if (arg[0] != '-' && arg[0] != '/') return nullptr;
  const char* text = arg + (arg[0] == '-' && arg[1] == '-' ? 2 : 1);
  for (const auto& w : option_words)
    if (starts_word(text, w.word)) return w.option;
  if (text == arg + 2)
    for (const auto& w : option_words)
      if (one_slip_from(text, w.word)) return w.option;
  return nullptr;
}

bool guessed_option(const char* arg) {
  // No batch file of the BBS's time passes a "--" argument: any but the options is a guess.
  if (arg[0] == '-' && arg[1] == '-') return true;
  return meant_option(arg) != nullptr;
}

bool written(int result) { return result >= 0; }

}  // namespace

CommandOption command_option(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i)
    for (const auto& o : options)
      if (o.option != option_check && std::strcmp(argv[i], o.text) == 0) return o.option;
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--check") == 0) return option_check;
  return option_none;
}

const char* refused_argument(int argc, const char* const* argv, OtherArguments others) {
  for (int i = 1; i < argc; ++i) {
    if (is_option(argv[i])) continue;
    if (others == OtherArguments::refused || guessed_option(argv[i])) return argv[i];
  }
  return nullptr;
}

int answer_command_line(int argc, const char* const* argv, const ToolCommandLine& tool, bool (*errors_ascii)()) {
  CommandOption option = command_option(argc, argv);
  if (option == option_help || option == option_version) {
    // As GNU tools do: a text that did not reach its reader (a full disk, a closed pipe) is a failure.
    bool ok = true;
    if (option == option_help) {
      for (const char* const* piece = tool.usage; *piece != nullptr; ++piece) ok = written(std::fputs(*piece, stdout)) && ok;
    } else {
      ok = written(std::fputs(tool.version_line, stdout));
    }
    ok = std::fflush(stdout) == 0 && ok;
    return ok && !std::ferror(stdout) ? 0 : exit_unwritten;
  }
  const char* refused = refused_argument(argc, argv, tool.others);
  if (refused == nullptr) return -1;
  // The argument as the sysop typed it, but never a control sequence or a line of its own.
  char shown[host_text_room(256)];
  if (errors_ascii != nullptr && errors_ascii())
    escape_host_text_ascii(refused, shown, sizeof shown);
  else
    escape_host_text(refused, shown, sizeof shown);
  bool is_switch = refused[0] == '-' || refused[0] == '/';
  const char* meant = meant_option(refused);
  if (meant != nullptr) {
    std::fprintf(stderr, "%s: unknown option '%s'; nothing was read or changed; did you mean '%s %s'?\n", tool.name,
                 shown, tool.name, meant);
  } else {
    std::fprintf(stderr, "%s: unknown %s '%s'; nothing was read or changed. Try '%s --help'.\n", tool.name,
                 is_switch ? "option" : "argument", shown, tool.name);
  }
  std::fflush(stderr);
  return exit_refused_argument;
}

}  // namespace runtime

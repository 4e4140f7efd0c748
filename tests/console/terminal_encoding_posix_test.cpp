// The terminal device's choice of encoding, made from the real environment and the host's
// locales: once, at the first call, and without changing the process's own locale. Each choice is
// made in a child process of its own, so no earlier call in this program has made it already.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>

#include "console/terminal_posix.h"

namespace {

// What a child's first call chose (its exit code: the encoding), after it also checked that the
// choice stays when TERM changes (else 10) and that its locale is still C (else 11).
int first_choice(const char* term, const char* lc_all) {
  pid_t pid = fork();
  if (pid == 0) {
    setenv("TERM", term, 1);
    setenv("LC_ALL", lc_all, 1);
    console::OutputEncoding first = console::terminal_encoding();
    setenv("TERM", first == console::encoding_cp437 ? "xterm" : "ansi", 1);
    if (console::terminal_encoding() != first) _exit(10);
    const char* now = std::setlocale(LC_CTYPE, nullptr);
    if (now == nullptr || std::strcmp(now, "C") != 0) _exit(11);
    _exit(first);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST(TerminalEncoding, ChosenAtTheFirstCallAndKeptForTheRun) {
  EXPECT_EQ(first_choice("ansi", "C.UTF-8"), console::encoding_cp437) << "TERM=ansi in a UTF-8 locale";
  EXPECT_EQ(first_choice("pcansi-25", "C"), console::encoding_cp437);
  EXPECT_EQ(first_choice("xterm-256color", "C.UTF-8"), console::encoding_utf8);
  EXPECT_EQ(first_choice("xterm-256color", "C"), console::encoding_utf8);
  EXPECT_EQ(first_choice("xterm-256color", "xx_XX.NOT-INSTALLED"), console::encoding_utf8);
}

}  // namespace

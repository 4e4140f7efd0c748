// A read lease held by a child process, as Samba's kernel oplocks take one for a file that a
// Windows node has open: for the runs that meet another program's hold on a file.
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace e2e {

// A child that holds a read lease on a file until it is told to break it, then gives it back
// after give_back_ms, or never (give_back_ms < 0).
class LeaseHolder {
 public:
  LeaseHolder(const std::string& path, int give_back_ms) {
    int ready[2];
    if (pipe(ready) != 0) return;
    sigset_t io;
    sigemptyset(&io);
    sigaddset(&io, SIGIO);
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      sigprocmask(SIG_BLOCK, &io, nullptr);
      int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
      int e = fd >= 0 && fcntl(fd, F_SETLEASE, F_RDLCK) == 0 ? 0 : errno;
      if (write(ready[1], &e, sizeof e) != sizeof e) _exit(2);
      if (e != 0) _exit(1);
      siginfo_t info;
      while (sigwaitinfo(&io, &info) < 0) {
      }
      if (give_back_ms < 0) {
        for (;;) pause();
      }
      struct timespec wait = {.tv_sec = give_back_ms / 1000, .tv_nsec = (give_back_ms % 1000) * 1000000L};
      nanosleep(&wait, nullptr);
      fcntl(fd, F_SETLEASE, F_UNLCK);
      _exit(0);
    }
    close(ready[1]);
    int e = -1;
    if (pid_ > 0 && read(ready[0], &e, sizeof e) == sizeof e) error_ = e;
    close(ready[0]);
  }
  ~LeaseHolder() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  // 0 once the lease is held, else the errno of taking it.
  int error() const { return error_; }

 private:
  pid_t pid_ = -1;
  int error_ = -1;
};

}  // namespace e2e

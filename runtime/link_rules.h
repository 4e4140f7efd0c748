// Whether the host keeps a user from giving a second name (a hard link) to a file that user may
// not write: Linux does where fs.protected_hardlinks is 1 (systemd's default, Debian's), not
// where it is 0 (the kernel's own default); Windows asks for the right to write the file's
// attributes before it links it. Where the host does not, another user can make a file of
// root's one of the BBS's names, so a run refuses a file of more than one name (file_access.h).
// One file per platform: link_rules_posix.cpp, link_rules_windows.cpp.
#pragma once

namespace runtime {

// The host's rule, asked once per run and then kept.
bool hard_links_protected();
// For tests: the answer hard_links_protected gives from now on (0 or 1), or -1 to ask the host.
void set_hard_links_protected(int answer);
// The host's own answer, asked each time (the platform's file).
bool host_hard_links_protected();

}  // namespace runtime

// Built instead of the end-to-end suite when libvterm is not installed, so the gap shows as a failure.
#include <gtest/gtest.h>

TEST(EndToEnd, NeedsLibvterm) {
  FAIL() << "libvterm not found: install the Debian package libvterm-dev "
            "(tools/ensure-deps.sh installs it), then configure again";
}

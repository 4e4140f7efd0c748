// Whose links a run follows, decided once above the file table from the owner a backend reports.
#include "runtime/link_rules.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "runtime/file_ops.h"

namespace {

// The run's own user and the system's accounts are followed; any other owner is refused, root's
// run among them, and so is a kind no backend gives.
TEST(LinkTrust, TheOwnerAloneDecides) {
  struct Case {
    const char* what;
    int kind;
    uint32_t uid;
    uint32_t run_user;
    bool trusted;
  } cases[] = {
      {"root's link, the user's run", runtime::owner_numbered, 0, 1000, true},
      {"the user's own link", runtime::owner_numbered, 1000, 1000, true},
      {"another user's link", runtime::owner_numbered, 1001, 1000, false},
      {"another user's link, root's run", runtime::owner_numbered, 65534, 0, false},
      {"root's link, root's run", runtime::owner_numbered, 0, 0, true},
      {"the run's account", runtime::owner_run_user, 0, 1000, true},
      {"Administrators", runtime::owner_administrators, 0, 1000, true},
      {"LocalSystem", runtime::owner_local_system, 0, 1000, true},
      {"another account", runtime::owner_another, 0, 1000, false},
      {"another account numbered as root", runtime::owner_another, 0, 0, false},
      {"a kind no backend gives", 99, 1000, 1000, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(runtime::owner_trusted(c.kind, c.uid, c.run_user), c.trusted) << c.what;
}

// A link as a backend reports it is judged against this run's own user.
TEST(LinkTrust, ALinkIsJudgedForThisRun) {
  runtime::LinkInfo link{};
  link.owner_kind = runtime::owner_numbered;
  link.owner_uid = runtime::host_run_user();
  EXPECT_TRUE(runtime::link_trusted(link));
  link.owner_uid = runtime::host_run_user() != 4242 ? 4242 : 4243;
  EXPECT_FALSE(runtime::link_trusted(link));
  link.owner_kind = runtime::owner_run_user;
  EXPECT_TRUE(runtime::link_trusted(link));
  link.owner_kind = runtime::owner_another;
  link.owner_uid = runtime::host_run_user();
  EXPECT_FALSE(runtime::link_trusted(link));
}

}  // namespace

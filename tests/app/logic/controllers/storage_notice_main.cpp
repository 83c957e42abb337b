// main() for the storage notice's tests: while the process has one thread, it takes a mount
// namespace of its own (when it may), so that the small file systems the tests mount are seen by
// no other process and go with it.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>

#include <QCoreApplication>

#include "tests/app/logic/controllers/storage_notice_mounts.h"

namespace app::test {
bool ownMountNamespace = false;
}

int main(int argc, char** argv) {
  app::test::ownMountNamespace =
      unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
  QCoreApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

/*
 * Checks that an open box shuts out other processes, by running a helper program against the same
 * folder and reading its exit code before and after the box is closed.
 */
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include "app/data/storage/box/box_store.h"
#include "tests/app/data/storage/storage_fixture.h"

namespace app {
namespace {

int probe(const QString& folder, const QString& box = QStringLiteral("Things")) {
  QProcess p;
  p.start(QStringLiteral(BOX_LOCK_PROBE), {folder, box});
  // Negative results cannot be mistaken for the helper's own codes: -1 for no finish within 30
  // seconds, -2 for a crash.
  if (!p.waitForFinished(30000)) return -1;
  return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
}

TEST(BoxLock, RefusesAnotherProcessWhileOpen) {
  QTemporaryDir dir;
  const QString folder = dir.path();
  {
    BoxStore store(folder);
    store.open("things").put(std::string("k"), "v");
    EXPECT_EQ(probe(folder), 3);
  }
  // Closed: the other process may open it.
  EXPECT_EQ(probe(folder), 0);
}

TEST(BoxLock, LocalStorageRefusesASecondProcessOnTheSameProfile) {
  test::StorageFixture fixture;
  fixture.start();
  EXPECT_EQ(probe(fixture.paths.boxFolder, "notifications"), 3);
  // Dropping the context must release the lock.
  fixture.ctx.reset();
  EXPECT_EQ(probe(fixture.paths.boxFolder, "notifications"), 0);
}

}  // namespace
}  // namespace app

/*
 * Runs the log controller against a started storage fixture and checks that its debug switch gates
 * both the log file and the list of lines in memory. File contents are compared byte for byte, so
 * a missing line end fails too.
 */
#include "app/logic/controllers/log_controller.h"

#include <gtest/gtest.h>

#include <QFile>

#include "tests/app/data/storage/storage_fixture.h"

namespace app::test {
namespace {

TEST(LogController, ActsOnlyWithTheDebugSwitchOn) {
  StorageFixture storage;
  storage.start();
  auto& log = storage.ctx->get<LogController>();
  log.onInit();
  ASSERT_TRUE(log.logFile.has_value());
  EXPECT_TRUE(log.logFile->endsWith("/log.txt"));

  // The switch is still off, so neither call may leave a trace, not even an empty file.
  log.writeToLogFile("secret failure text");
  log.addLogLine("line");
  EXPECT_FALSE(QFile::exists(*log.logFile));
  EXPECT_TRUE(log.logLines.empty());

  log.debug = true;
  log.writeToLogFile("one");
  log.writeToLogFile("two");
  QFile file(*log.logFile);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), "one\ntwo\n");
  log.addLogLine("line");
  EXPECT_EQ(log.logLines, std::vector<std::string>{"line"});
  log.clearList();
  EXPECT_TRUE(log.logLines.empty());
  EXPECT_TRUE(log.logText.empty());
}

}  // namespace
}  // namespace app::test

#include <gtest/gtest.h>

#include <QLocalServer>
#include <QProcess>
#include <QUuid>

namespace {

// Waits for one line from the process (the probes print as they go).
QString nextLine(QProcess& process) {
  while (!process.canReadLine()) {
    if (!process.waitForReadyRead(10000)) return {};
  }
  return QString::fromUtf8(process.readLine()).trimmed();
}

TEST(SingleInstanceTest, TheSecondProcessHandsOverAndExitsZeroTheFirstIsRaised) {
  const QString name = "orvanta-test-" + QUuid::createUuid().toString(QUuid::Id128);
  QProcess first;
  first.start(SINGLE_INSTANCE_PROBE, {name, "2"});
  ASSERT_EQ(nextLine(first), "first");

  for (int i = 0; i < 2; ++i) {
    QProcess second;
    second.start(SINGLE_INSTANCE_PROBE, {name, "1", "--from", "second"});
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(QString::fromUtf8(second.readAllStandardOutput()).trimmed(), "handed over");
    EXPECT_EQ(nextLine(first), "raised");
  }
  ASSERT_TRUE(first.waitForFinished(10000));
  EXPECT_EQ(first.exitCode(), 0);
}

TEST(SingleInstanceTest, ANameLeftByADeadProcessIsTakenOver) {
  const QString name = "orvanta-test-" + QUuid::createUuid().toString(QUuid::Id128);
  QProcess first;
  first.start(SINGLE_INSTANCE_PROBE, {name, "1"});
  ASSERT_EQ(nextLine(first), "first");
  first.kill();  // leaves its socket file behind
  first.waitForFinished(10000);

  QProcess next;
  next.start(SINGLE_INSTANCE_PROBE, {name, "1"});
  EXPECT_EQ(nextLine(next), "first");
  next.kill();
  next.waitForFinished(10000);
  QLocalServer::removeServer(name);
}

}  // namespace

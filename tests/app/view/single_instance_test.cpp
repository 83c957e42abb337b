/*
 * Starts the probe program as real child processes and reads the words it prints, to see which
 * process owns a name and which hand over to it. Each test makes a name from a new UUID, so that
 * neither another test nor another run holds it. Output is read step by step, because a later
 * process may start only once the first has said it owns the name.
 */
#include <gtest/gtest.h>

#include <QLocalServer>
#include <QProcess>
#include <QUuid>
#include <memory>
#include <vector>

namespace {

// Waits for one line from the process (the probes print as they go).
QString nextLine(QProcess& process) {
  // Lines already buffered are taken before any wait, and a read that brings only part of a line
  // loops. After 10 seconds of silence the result is an empty string, which matches no expected
  // word.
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

  // The first probe was told to end after 2 raises, so it outlives the first pass and exits by
  // itself after the second.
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

TEST(SingleInstanceTest, OfStartsReleasedAtOnceOnlyOneListens) {
  constexpr int kStarts = 6;
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    const QString name = "orvanta-test-" + QUuid::createUuid().toString(QUuid::Id128);
    std::vector<std::unique_ptr<QProcess>> starts;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ORVANTA_PROBE_GATE", "1");
    for (int i = 0; i < kStarts; ++i) {
      auto& p = starts.emplace_back(std::make_unique<QProcess>());
      p->setProcessEnvironment(env);
      // Any of the six may win, so each is told to wait for 6 - 1 = 5 raises, one from each loser.
      p->start(SINGLE_INSTANCE_PROBE, {name, QString::number(kStarts - 1)});
    }
    for (auto& p : starts) {
      // All must stand at the gate before the first "go", or their start-up times would spread out
      // the race.
      ASSERT_EQ(nextLine(*p), "ready");
    }
    for (auto& p : starts) p->write("go\n");
    for (auto& p : starts) p->waitForBytesWritten(1000);
    int firsts = 0;
    int handedOver = 0;
    for (auto& p : starts) {
      const QString line = nextLine(*p);
      firsts += line == "first";
      handedOver += line == "handed over";
    }
    EXPECT_EQ(firsts, 1);
    EXPECT_EQ(handedOver, kStarts - 1);
    for (auto& p : starts) {
      // With one winner every probe ends by itself. With any other count a winner could wait for
      // raises that never come, so it is killed at once.
      if (!p->waitForFinished(firsts == 1 ? 10000 : 0)) p->kill();
      p->waitForFinished(10000);
    }
    QLocalServer::removeServer(name);
  }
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

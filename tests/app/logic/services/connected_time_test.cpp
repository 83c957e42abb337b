#include "app/logic/services/connected_time.h"

#include <gtest/gtest.h>

#include <QFile>
#include <cstdlib>
#include <ctime>

namespace app {
namespace {

TEST(ConnectedTime, Texts) {
  const struct {
    std::int64_t seconds;
    const char* text;
  } cases[] = {{0, "0:00:00"},      {1, "0:00:01"},        {59, "0:00:59"},
               {307, "0:05:07"},    {3599, "0:59:59"},     {3600, "1:00:00"},
               {43241, "12:00:41"}, {360000, "100:00:00"}, {-5, "0:00:00"}};
  for (const auto& c : cases) {
    EXPECT_EQ(formatConnectedTime(c.seconds), c.text) << c.seconds;
  }
}

TEST(ConnectedTime, ElapsedSecondsAreTruncated) {
  const QDateTime start(QDate(2026, 1, 15), QTime(12, 0), Qt::UTC);
  const auto stored = connectionStartText(start);
  EXPECT_EQ(elapsedSeconds(stored, start.addMSecs(999)), 0);
  EXPECT_EQ(elapsedSeconds(stored, start.addMSecs(1000)), 1);
  EXPECT_EQ(elapsedSeconds(stored, start.addMSecs(307'500)), 307);
  // Missing or unreadable start times count from 0.
  EXPECT_EQ(elapsedSeconds(std::nullopt, start), 0);
  EXPECT_EQ(elapsedSeconds(std::string(""), start), 0);
  EXPECT_EQ(elapsedSeconds(std::string("yesterday"), start), 0);
}

// Runs with the process's local zone set to Central Europe, restored afterwards.
class InBerlin : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!QFile::exists(QStringLiteral("/usr/share/zoneinfo/Europe/Berlin")))
      GTEST_SKIP() << "no time zone data for Europe/Berlin (package tzdata)";
    if (const char* tz = std::getenv("TZ")) saved_ = tz;
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
  }
  void TearDown() override {
    if (IsSkipped()) return;
    if (saved_) {
      setenv("TZ", saved_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  std::optional<std::string> saved_;
};

TEST_F(InBerlin, StartTimeCarriesItsOffset) {
  EXPECT_EQ(connectionStartText(QDateTime(QDate(2026, 1, 15), QTime(11, 0), Qt::UTC)),
            "2026-01-15T12:00:00.000+01:00");
  EXPECT_EQ(connectionStartText(QDateTime(QDate(2026, 7, 15), QTime(11, 0, 5, 20), Qt::UTC)),
            "2026-07-15T13:00:05.020+02:00");
}

TEST_F(InBerlin, ElapsedTimeKeepsCountingAcrossTheAutumnChange) {
  // Clocks go back from 03:00 to 02:00 at 01:00 UTC on 25 October 2026: the local hour 02:xx
  // happens twice. Connected in either of them, an hour later is one hour later.
  for (const QTime utcStart : {QTime(0, 30), QTime(1, 30)}) {
    const QDateTime start(QDate(2026, 10, 25), utcStart, Qt::UTC);
    const auto stored = connectionStartText(start);
    // After the change the process works in winter time, and the C library reads a repeated
    // local hour as winter time too: a start time without its offset would read an hour late.
    const QDateTime later = start.addSecs(3600);
    (void)QDateTime(QDate(2026, 10, 25), QTime(3, 30)).toMSecsSinceEpoch();
    EXPECT_EQ(elapsedSeconds(stored, later), 3600) << stored;
  }
}

TEST_F(InBerlin, AStartTimeWithoutOffsetStillReads) {
  const QDateTime now(QDate(2026, 1, 15), QTime(11, 0, 10), Qt::UTC);  // 12:00:10 local
  EXPECT_EQ(elapsedSeconds(std::string("2026-01-15T12:00:00.000"), now), 10);
}

}  // namespace
}  // namespace app

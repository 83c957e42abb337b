/*
 * Checks DateTime as a plain set of calendar fields with a UTC flag: reading and writing ISO 8601
 * text, converting from and to the Solar Hijri calendar, and passing through QDateTime. Expected
 * values are built with the local and utc helpers, so a wrong flag fails a comparison just as a
 * wrong field does.
 */
#include "app/core/utils/date_time.h"

#include <gtest/gtest.h>

namespace app {
namespace {

// One text and what it must read as; nullopt means the text must be refused.
struct ParseCase {
  const char* text;
  std::optional<DateTime> value;
};

// GoogleTest finds this by argument-dependent lookup and names a failing case by its text rather
// than by a dump of its bytes.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class IsoParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(IsoParse, Table) { EXPECT_EQ(DateTime::parseIso(GetParam().text), GetParam().value); }

DateTime local(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0, int us = 0) {
  return DateTime{y, mo, d, h, mi, s, ms, us, false};
}
DateTime utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0, int us = 0) {
  return DateTime{y, mo, d, h, mi, s, ms, us, true};
}

// An offset is subtracted and the result flagged as UTC: 00:30 at +03:30 becomes 21:00 on the day
// before. Fractions are cut to microseconds, so a seventh digit is dropped, and ",5" means 500 ms.
// Text without a zone stays local.
INSTANTIATE_TEST_SUITE_P(
    Table, IsoParse,
    ::testing::Values(
        ParseCase{"2024-03-20", local(2024, 3, 20)}, ParseCase{"20240320", local(2024, 3, 20)},
        ParseCase{"2024-03-20 10:00", local(2024, 3, 20, 10)},
        ParseCase{"2024-03-20T10", local(2024, 3, 20, 10)},
        ParseCase{"2024-03-20T10:05:07.123456Z", utc(2024, 3, 20, 10, 5, 7, 123, 456)},
        ParseCase{"2024-03-20T10:05:07.1234567z", utc(2024, 3, 20, 10, 5, 7, 123, 456)},
        ParseCase{"2024-03-20T10:05:07,5", local(2024, 3, 20, 10, 5, 7, 500)},
        ParseCase{"20240320T100507Z", utc(2024, 3, 20, 10, 5, 7)},
        ParseCase{"2024-03-20T00:30:00+03:30", utc(2024, 3, 19, 21, 0)},
        ParseCase{"2024-03-20T23:00:00-0200", utc(2024, 3, 21, 1, 0)},
        ParseCase{"2024-03-20T10:00:00 +01", utc(2024, 3, 20, 9, 0)},
        ParseCase{"+002024-03-20", local(2024, 3, 20)}, ParseCase{"2024-02-29", local(2024, 2, 29)},
        ParseCase{"2023-02-29", std::nullopt}, ParseCase{"2024-13-01", std::nullopt},
        ParseCase{"2024-03-20T24:00:00", std::nullopt},
        ParseCase{"2024-03-20T10:00:00.", std::nullopt}, ParseCase{"2024-3-20", std::nullopt},
        ParseCase{"abc", std::nullopt}, ParseCase{"", std::nullopt},
        ParseCase{"2024-03-20T10:00:00Zx", std::nullopt}));

TEST(IsoFormat, ExactText) {
  EXPECT_EQ(utc(2024, 3, 20, 10).toIso8601(), "2024-03-20T10:00:00.000Z");
  EXPECT_EQ(local(2024, 3, 20, 10, 5, 7, 12).toIso8601(), "2024-03-20T10:05:07.012");
  // Milliseconds always take three digits; the three for microseconds follow only when they are
  // not zero.
  EXPECT_EQ(utc(2024, 3, 20, 10, 5, 7, 12, 5).toIso8601(), "2024-03-20T10:05:07.012005Z");
  EXPECT_EQ(local(987, 1, 2).toIso8601(), "0987-01-02T00:00:00.000");
  for (const char* text :
       {"2024-03-20T10:05:07.012005Z", "1999-12-31T23:59:59.999", "2024-03-20T10:00:00.000Z"}) {
    EXPECT_EQ(DateTime::parseIso(text)->toIso8601(), text);
  }
}

TEST(SolarHijri, AgreesWithTheOfficialCalendar) {
  EXPECT_EQ(DateTime::fromJalali(1403, 1, 1, 10, 0, 0), local(2024, 3, 20, 10));
  EXPECT_EQ(DateTime::fromJalali(1403, 12, 30, 0, 0, 0), local(2025, 3, 20));  // 1403 is leap
  EXPECT_EQ(DateTime::fromJalali(1404, 1, 1, 0, 0, 0), local(2025, 3, 21));
  // 1404 is not leap, so its twelfth month ends at 29; below, the seventh month ends at 30 and
  // hour 25 is refused.
  EXPECT_FALSE(DateTime::fromJalali(1404, 12, 30, 0, 0, 0));
  EXPECT_FALSE(DateTime::fromJalali(1403, 7, 31, 0, 0, 0));
  EXPECT_FALSE(DateTime::fromJalali(1403, 1, 1, 25, 0, 0));
  auto j = toJalali(2025, 3, 21);
  ASSERT_TRUE(j);
  EXPECT_EQ(j->year, 1404);
  EXPECT_EQ(j->month, 1);
  EXPECT_EQ(j->day, 1);
}

TEST(DateTimeInstant, UtcAndLocalConversions) {
  QDateTime instant = utc(2024, 3, 20, 10, 0, 0, 250).toQDateTime();
  // The 250 ms are the last three digits; the rest is fixed whatever zone the test runs in, as the
  // value is UTC.
  EXPECT_EQ(instant.toMSecsSinceEpoch(), 1710928800250);
  EXPECT_EQ(DateTime::fromQDateTime(instant), utc(2024, 3, 20, 10, 0, 0, 250));
  QDateTime l = local(2024, 3, 20, 10).toQDateTime();
  EXPECT_EQ(l.timeSpec(), Qt::LocalTime);
  EXPECT_EQ(DateTime::fromQDateTime(l), local(2024, 3, 20, 10));
}

}  // namespace
}  // namespace app

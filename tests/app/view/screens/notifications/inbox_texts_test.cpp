// The inbox's date lines and what its body shows.
#include "app/view/screens/notifications/inbox_texts.h"

#include <gtest/gtest.h>

namespace app {
namespace {

// The clock is passed in, so the case without a date has a fixed answer, which is also the first
// day of the Persian year 1403.
TEST(InboxDates, ByZoneAndLanguage) {
  const QDateTime now(QDate(2024, 3, 20), QTime(9, 5, 30));
  // Offsets are converted to UTC: 07:08 at +03:30 becomes 3:38, and 01:00 falls back to 21:30 the
  // day before. Times without a zone are taken as they stand. Hours, months and days carry no
  // leading zero, minutes do, and seconds are dropped rather than rounded.
  const struct {
    const char* name;
    std::optional<std::string> createdAt;
    const char* en;
    const char* fa;
  } cases[] = {
      {"utc", "2024-03-05T07:08:00Z", "2024/3/5 - 7:08", "۷:۰۸ - ۱۴۰۲/۱۲/۱۵"},
      {"offset", "2024-03-05T07:08:00+03:30", "2024/3/5 - 3:38", "۳:۳۸ - ۱۴۰۲/۱۲/۱۵"},
      {"offsetOverMidnight", "2024-03-05T01:00:00+03:30", "2024/3/4 - 21:30", "۲۱:۳۰ - ۱۴۰۲/۱۲/۱۴"},
      {"naive", "2024-03-05T07:08:00", "2024/3/5 - 7:08", "۷:۰۸ - ۱۴۰۲/۱۲/۱۵"},
      {"naiveWithMicroseconds", "2024-03-05T23:59:59.123456", "2024/3/5 - 23:59",
       "۲۳:۵۹ - ۱۴۰۲/۱۲/۱۵"},
      {"onTheHour", "2024-03-05T10:00:00Z", "2024/3/5 - 10:00", "۱۰:۰۰ - ۱۴۰۲/۱۲/۱۵"},
      {"absentIsNow", std::nullopt, "2024/3/20 - 9:05", "۹:۰۵ - ۱۴۰۳/۱/۱"},
      {"notADate", "yesterday", "yesterday", "yesterday"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(notificationDateLine(c.createdAt, "en", now), c.en);
    EXPECT_EQ(notificationDateLine(c.createdAt, "fa", now), c.fa);
    // Every language but fa writes the Gregorian form.
    EXPECT_EQ(notificationDateLine(c.createdAt, "ar", now), c.en);
  }
}

// The status is decided before the content: even a response holding an item shows the spinner
// until SUCCESS. After that a missing response, a missing list and an empty list all count as
// empty.
TEST(InboxBody, SpinnerForEveryStateButSuccess) {
  NotificationListRp none;
  NotificationListRp empty;
  empty.notifications.emplace();
  NotificationListRp one;
  one.notifications = std::vector<Notifications>{Notifications{}};
  for (ReqStatus status : {ReqStatus::INITIAL, ReqStatus::LOADING, ReqStatus::FAILED}) {
    EXPECT_EQ(inboxBodyFor(status, one), InboxBody::spinner);
    EXPECT_EQ(inboxBodyFor(status, std::nullopt), InboxBody::spinner);
  }
  EXPECT_EQ(inboxBodyFor(ReqStatus::SUCCESS, std::nullopt), InboxBody::empty);
  EXPECT_EQ(inboxBodyFor(ReqStatus::SUCCESS, none), InboxBody::empty);
  EXPECT_EQ(inboxBodyFor(ReqStatus::SUCCESS, empty), InboxBody::empty);
  EXPECT_EQ(inboxBodyFor(ReqStatus::SUCCESS, one), InboxBody::list);
}

// A missing flag counts as unread; only an explicit true marks the item read.
TEST(InboxBody, ReadFlag) {
  Notifications item;
  EXPECT_TRUE(isUnread(item));
  item.isRead = false;
  EXPECT_TRUE(isUnread(item));
  item.isRead = true;
  EXPECT_FALSE(isUnread(item));
}

}  // namespace
}  // namespace app

// The inbox and the message screen over the real notification controller and the loopback
// test backend.
#include "app/view/screens/notifications/notification_screens.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QStackedWidget>

#include "tests/app/view/screens/servers/screen_widgets_fixture.h"

namespace app {
namespace {

using testing::CannedAnswer;

const QString kList = "/api/client/notifications";
const QString kMark = "/api/client/mark-notification-as-read";

// Two unread messages sharing one id, one read, one unread without a date.
const char kFour[] = R"json({"notifications":[
  {"id":"n1","title":"Scheduled maintenance","body":"Servers in Frankfurt restart tonight.","created_at":"2024-03-05T07:08:00Z","is_read":false},
  {"id":"n1","title":"Scheduled maintenance (again)","body":"Same notice.","created_at":"2024-03-05T07:08:00+03:30","is_read":false},
  {"id":"n2","title":"Welcome to Orvanta","body":"Thanks for joining.","created_at":"2024-03-04T21:30:00","is_read":true},
  {"id":"n3","title":"New servers","body":"Three new countries.","is_read":false}]})json";

class Inbox : public test::ScreenWidgets {
 protected:
  NotificationController& notifications() { return ctx().get<NotificationController>(); }
  void load(const char* body) {
    backend.answer(kList, CannedAnswer::json(200, body));
    notifications().getNotification();
    ASSERT_TRUE(test::runUntil(
        [&] { return notifications().notificationListStatus == ReqStatus::SUCCESS; }));
  }
  QWidget* body() { return find<QStackedWidget>("inboxStates")->currentWidget(); }
  void settleMarks() {
    ASSERT_TRUE(
        test::runUntil([&] { return notifications().markReadStatus != ReqStatus::LOADING; }));
  }
};

TEST_F(Inbox, SpinnerEmptyAndListed) {
  for (const char* language : {"en", "fa", "ar", "tr", "zh", "es"}) {
    SCOPED_TRACE(language);
    setLanguage(language);
    notifications().notificationListStatus = ReqStatus::INITIAL;
    show(new NotificationScreen(ctx()));
    EXPECT_EQ(body()->objectName(), "inboxSpinner");  // INITIAL
    backend.answer(kList, CannedAnswer::json(200, kFour));
    notifications().getNotification();
    EXPECT_EQ(body()->objectName(), "inboxSpinner");  // LOADING, until the answer arrives
    shot("inbox_loading");
    ASSERT_TRUE(test::runUntil(
        [&] { return notifications().notificationListStatus == ReqStatus::SUCCESS; }));
    EXPECT_EQ(body()->objectName(), "inboxList");
    shown.reset();

    for (const char* empty : {R"({"notifications":[]})", R"({})"}) {
      SCOPED_TRACE(empty);
      load(empty);
      show(new NotificationScreen(ctx()));
      EXPECT_EQ(body()->objectName(), "inboxEmpty");
      EXPECT_EQ(find<QLabel>("yourInboxIsEmpty")->text().toStdString(), tr("yourInboxIsEmpty"));
    }
    shot("inbox_empty");

    load(kFour);
    auto* screen = static_cast<NotificationScreen*>(shown.get());
    EXPECT_EQ(body()->objectName(), "inboxList");
    ASSERT_EQ(screen->cards().size(), 4u);
    const auto* first = screen->cards()[0];
    EXPECT_TRUE(first->findChild<QLabel*>("newBadge")->isVisibleTo(first));
    EXPECT_EQ(first->findChild<QLabel*>("newBadge")->text(), "NEW");
    EXPECT_FALSE(
        screen->cards()[2]->findChild<QLabel*>("newBadge")->isVisibleTo(screen->cards()[2]));
    // Persian and Arabic read the line from the right: it opens with a right-to-left mark.
    const bool rtl = language == std::string("fa") || language == std::string("ar");
    const auto date = [&](std::size_t card) {
      QString text = screen->cards()[card]->findChild<QLabel*>("notificationDate")->text();
      EXPECT_EQ(text.startsWith(QChar(0x200F)), rtl) << card;
      return text.remove(QChar(0x200F));
    };
    EXPECT_EQ(date(0), language == std::string("fa") ? "۷:۰۸ - ۱۴۰۲/۱۲/۱۵" : "2024/3/5 - 7:08");
    EXPECT_EQ(date(1), language == std::string("fa") ? "۳:۳۸ - ۱۴۰۲/۱۲/۱۵" : "2024/3/5 - 3:38");
    EXPECT_EQ(date(2), language == std::string("fa") ? "۲۱:۳۰ - ۱۴۰۲/۱۲/۱۴" : "2024/3/4 - 21:30");
    // Without a date: the current time (the virtual clock).
    EXPECT_EQ(date(3), language == std::string("fa") ? "۱۲:۰۰ - ۱۴۰۴/۱۰/۲۵" : "2026/1/15 - 12:00");
    // The Latin titles and the dates stand at the start side of the card.
    for (const char* name : {"notificationTitle", "notificationDate"}) {
      const Qt::Alignment side = first->findChild<QLabel*>(name)->alignment();
      EXPECT_TRUE(side & Qt::AlignAbsolute) << name;
      EXPECT_EQ(side & (Qt::AlignLeft | Qt::AlignRight), rtl ? Qt::AlignRight : Qt::AlignLeft)
          << name;
    }
    shot("inbox_listed");
    shown.reset();
  }
}

TEST_F(Inbox, MarkReadGuards) {
  backend.answer(kMark, CannedAnswer::json(200, R"({"message":"ok"})"));
  load(kFour);
  auto* screen = show(new NotificationScreen(ctx()));

  // A read message opens and sends nothing.
  click(screen->cards()[2]);
  EXPECT_EQ(ui.routes.back(), "/MESSAGES_DETAIL_ROUTE");
  EXPECT_EQ(notifications().notifications->id, "n2");
  EXPECT_EQ(backend.requestsTo(kMark).size(), 0u);

  // An unread one: one request; while it is in flight another unread one opens, sends nothing
  // and stays unread.
  click(screen->cards()[0]);
  EXPECT_EQ(notifications().markReadStatus, ReqStatus::LOADING);
  click(screen->cards()[3]);
  EXPECT_EQ(notifications().notifications->id, "n3");
  EXPECT_EQ(ui.routes.size(), 3u);
  settleMarks();
  const auto marks = backend.requestsTo(kMark);
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_NE(marks[0].body.indexOf("\"n1\""), -1);
  // Both copies of n1 turned read, n3 did not.
  EXPECT_FALSE(screen->cards()[0]->findChild<QLabel*>("newBadge")->isVisibleTo(screen->cards()[0]));
  EXPECT_FALSE(screen->cards()[1]->findChild<QLabel*>("newBadge")->isVisibleTo(screen->cards()[1]));
  EXPECT_TRUE(screen->cards()[3]->findChild<QLabel*>("newBadge")->isVisibleTo(screen->cards()[3]));
  EXPECT_EQ(notifications().unreadMessagesCount(), 1);

  // The same id again (its second copy, now read) sends nothing.
  click(screen->cards()[1]);
  settleMarks();
  EXPECT_EQ(backend.requestsTo(kMark).size(), 1u);
}

TEST_F(Inbox, MessageDetail) {
  for (const char* language : {"en", "fa", "ar", "tr", "zh", "es"}) {
    SCOPED_TRACE(language);
    setLanguage(language);
    load(kFour);
    notifications().notifications = notifications().notificationList->notifications->at(0);
    show(new MessageDetailScreen(ctx()));
    EXPECT_EQ(find<QLabel>("messageTitle")->text(), "Scheduled maintenance");
    EXPECT_EQ(find<QLabel>("messageBody")->text(), "Servers in Frankfurt restart tonight.");
    const QString mark = language == std::string("fa") || language == std::string("ar")
                             ? QString(QChar(0x200F))
                             : QString();
    EXPECT_EQ(find<QLabel>("messageDate")->text(),
              mark + (language == std::string("fa") ? "۷:۰۸ - ۱۴۰۲/۱۲/۱۵" : "2024/3/5 - 7:08"));
    shot("message_detail");
    // Without title or body: empty texts.
    notifications().notifications = Notifications{};
    notifications().changed();
    EXPECT_EQ(find<QLabel>("messageTitle")->text(), "");
    EXPECT_EQ(find<QLabel>("messageBody")->text(), "");
    shown.reset();
  }
}

}  // namespace
}  // namespace app

/*
 * Drives the notification controller against canned HTTP answers, a recording feedback and a clock
 * that moves only when told to, and checks its list, unread count, mark-as-read requests and
 * retries. A test first queues its answers on the backend, then starts a request and runs the
 * event loop until the matching status has settled. After that it reads the controller's public
 * state, the requests the backend saw and the messages the user was shown. Retry delays pass
 * through the virtual clock, so a minute of waiting takes no real time.
 */
#include "app/logic/controllers/notification_controller.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "app/data/storage/local_storage_provider.h"
#include "app/data/storage/process_values.h"
#include "tests/app/data/network/api_fixture.h"
#include "tests/support/recording_ui.h"
#include "tests/support/virtual_time.h"

namespace app::test {
namespace {

using namespace std::chrono_literals;
using testing::CannedAnswer;

const QString kList = "/api/client/notifications";
const QString kMark = "/api/client/mark-notification-as-read";

// Two unread messages sharing one id, and one read message.
const char kThree[] = R"({"notifications":[
  {"id":"n1","title":"A","body":"a","created_at":"2026-01-01T10:00:00Z","is_read":false},
  {"id":"n1","title":"A again","body":"a","created_at":"2026-01-01T10:00:00Z","is_read":false},
  {"id":"n2","title":"B","body":"b","created_at":"2026-01-02T10:00:00Z","is_read":true}]})";

class NotificationControllerTest : public ApiFixture {
 protected:
  // The clock and the recording feedback are in place before the controller is first fetched. The
  // token matters as well: without one, a failed load schedules no retry.
  void SetUp() override {
    ApiFixture::SetUp();
    time = &test_support::installVirtualTime(ctx());
    ctx().put<Feedback>(std::make_unique<test_support::RecordingFeedback>(ui));
    ctx().get<ProcessValues>().setToken("session-token");
    controller = &ctx().get<NotificationController>();
    QObject::connect(controller, &NotificationController::changed, [this] { ++announcements; });
  }

  // Runs the event loop until the controller has left LOADING for the given status.
  void settle(ReqStatus NotificationController::*status) {
    // INITIAL counts as unfinished too, so call this only after a request has been started. There
    // is no time limit: a status that never changes keeps the loop waiting.
    while (controller->*status == ReqStatus::LOADING || controller->*status == ReqStatus::INITIAL)
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  void loadList() {
    controller->getNotification();
    settle(&NotificationController::notificationListStatus);
  }

  test_support::UiRecord ui;
  test_support::VirtualTime* time = nullptr;
  NotificationController* controller = nullptr;
  int announcements = 0;
};

TEST_F(NotificationControllerTest, CountsUnreadAndMarksEveryCopyOfTheId) {
  EXPECT_EQ(controller->unreadMessagesCount(), 0);  // nothing loaded yet
  backend.answer(kList, CannedAnswer::json(200, kThree));
  backend.answer(kMark, CannedAnswer::json(200, R"({"message":"ok"})"));
  loadList();
  ASSERT_EQ(controller->notificationListStatus, ReqStatus::SUCCESS);
  EXPECT_EQ(controller->unreadMessagesCount(), 2);

  controller->markNotificationAsRead(controller->notificationList->notifications->at(0));
  settle(&NotificationController::markReadStatus);
  EXPECT_EQ(controller->markReadStatus, ReqStatus::SUCCESS);
  // Only the first item was passed in, yet the count falls from 2 to 0, because the second unread
  // item shares the id n1.
  EXPECT_EQ(controller->unreadMessagesCount(), 0);
  const auto marks = backend.requestsTo(kMark);
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_NE(marks[0].body.indexOf("\"n1\""), -1);

  // An item already read sends nothing.
  controller->markNotificationAsRead(controller->notificationList->notifications->at(2));
  EXPECT_EQ(backend.requestsTo(kMark).size(), 1u);
}

TEST_F(NotificationControllerTest, AFailedMarkShowsTheMessageAndLeavesTheItemUnread) {
  backend.answer(kList, CannedAnswer::json(200, kThree));
  // The HTTP status is 200, so the failure has to be recognised from the error field in the body.
  backend.answer(kMark, CannedAnswer::json(200, R"({"error":"Cannot mark"})"));
  loadList();
  controller->markNotificationAsRead(controller->notificationList->notifications->at(0));
  settle(&NotificationController::markReadStatus);
  EXPECT_EQ(controller->markReadStatus, ReqStatus::FAILED);
  EXPECT_EQ(controller->unreadMessagesCount(), 2);
  EXPECT_EQ(ui.events, std::vector<std::string>{"error:Cannot mark"});
}

TEST_F(NotificationControllerTest, RetriesEveryFiveSecondsUntilTheListLoads) {
  // A failed transfer has no message to show.
  backend.answerInTurn(
      kList, {CannedAnswer::json(503, R"({"error":"busy"})"),
              CannedAnswer::json(500, R"({"error":"down"})"), CannedAnswer::json(200, kThree)});
  loadList();
  EXPECT_EQ(controller->notificationListStatus, ReqStatus::FAILED);
  EXPECT_TRUE(ui.events.empty());

  time->advance(4999ms);
  EXPECT_EQ(backend.requestsTo(kList).size(), 1u);
  // The retry has to set LOADING while the clock advances, since settle returns at once if it
  // still finds the old FAILED.
  time->advance(1ms);
  settle(&NotificationController::notificationListStatus);
  EXPECT_EQ(backend.requestsTo(kList).size(), 2u);
  EXPECT_EQ(controller->notificationListStatus, ReqStatus::FAILED);

  // The second wait is five seconds again: the delay does not grow with the number of failures.
  time->advance(5000ms);
  settle(&NotificationController::notificationListStatus);
  EXPECT_EQ(controller->notificationListStatus, ReqStatus::SUCCESS);
  EXPECT_EQ(controller->unreadMessagesCount(), 2);
  EXPECT_TRUE(ui.events.empty());
  // A minute would hold twelve more five-second retries, so a count still at 3 shows that success
  // ended them.
  time->advance(60000ms);
  EXPECT_EQ(backend.requestsTo(kList).size(), 3u);
}

TEST_F(NotificationControllerTest, StopsRetryingWhileNoOneIsSignedIn) {
  backend.answer(kList, CannedAnswer::json(500, R"({"error":"busy"})"));
  loadList();
  ASSERT_EQ(backend.requestsTo(kList).size(), 1u);
  // Signed out between the failure and the retry.
  ctx().get<ProcessValues>().setToken("");
  // Far longer than the five-second delay, so the retry comes due and finds the token empty.
  time->advance(60000ms);
  EXPECT_EQ(controller->notificationListStatus, ReqStatus::FAILED);  // no request started

  // A failure while signed out schedules nothing at all.
  controller->notificationListStatus = ReqStatus::INITIAL;
  loadList();
  EXPECT_EQ(time->pendingCount(), 0u);
}

TEST_F(NotificationControllerTest, ClearEmptiesTheBoxAndDropsTheList) {
  backend.answer(kList, CannedAnswer::json(200, kThree));
  loadList();
  auto& box = ctx().get<LocalStorageProvider>().notificationsBox();
  // Put in by hand, so that the check below does not depend on what loading the list stores.
  box.put("n1", "stored");
  controller->clear();
  EXPECT_FALSE(controller->notificationList.has_value());
  EXPECT_EQ(controller->unreadMessagesCount(), 0);
  EXPECT_FALSE(box.get("n1").has_value());
}

}  // namespace
}  // namespace app::test

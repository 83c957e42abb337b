#include "app/data/network/answer_reader.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <future>

#include "app/core/context.h"
#include "app/core/utils/worker.h"
#include "app/data/models/notification_list_rp.h"
#include "app/data/network/answer_worker.h"

namespace app {
namespace {

// A notification list of `count` messages of `keys` members each, most of them unknown to the
// model, and integers no 64 bits hold inside and beside the list.
QByteArray notificationsOf(int count, int keys) {
  std::string text = R"({"total":123456789012345678901234567890,"notifications":[)";
  for (int n = 0; n < count; ++n) {
    text += (n ? "," : "") + std::string(R"({"id":"n)") + std::to_string(n) +
            R"(","title":"Notice","is_read":false,"serial":-123456789012345678901234567890)";
    for (int k = 4; k < keys; ++k)
      text += ",\"extra" + std::to_string(k) + "\":" + std::to_string(k);
    text += "}";
  }
  return QByteArray::fromStdString(text + "]}");
}

template <class Rp>
QCoro::Task<> readInto(Context& ctx, QByteArray body, Rp& out, bool& done) {
  QCoro::Task<Rp> reading = readAnswer<Rp>(ctx, std::move(body));
  out = co_await std::move(reading);
  done = true;
}

template <class Rp>
Rp readNow(Context& ctx, const QByteArray& body) {
  Rp result;
  bool done = false;
  auto reading = readInto(ctx, body, result, done);
  while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  return result;
}

TEST(AnswerReaderTest, ALargeNotificationListIsReadWhileTheWindowKeepsItsFrames) {
  Context ctx;
  const QByteArray body = notificationsOf(20, 9'999);

  // The answers' worker is kept busy until a 16 ms timer has fired three times. A read made on
  // this thread would be over before the timer fired at all.
  std::promise<void> release;
  std::function<int()> hold = [released = release.get_future().share()] {
    released.wait();
    return 0;
  };
  QCoro::Task<int> held = ctx.get<AnswerWorker>().run<int>(std::move(hold));

  int frames = 0;
  QTimer frame;
  frame.setInterval(16);
  QObject::connect(&frame, &QTimer::timeout, [&] { ++frames; });
  frame.start();

  NotificationListRp result;
  bool done = false;
  auto reading = readInto(ctx, body, result, done);
  while (!done && frames < 3) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  EXPECT_FALSE(done) << "the answer was read on the UI thread";
  const int framesWhileReading = frames;
  release.set_value();
  while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  frame.stop();

  EXPECT_GE(framesWhileReading, 3);
  ASSERT_FALSE(result.error);
  ASSERT_TRUE(result.notifications);
  ASSERT_EQ(result.notifications->size(), 20u);
  EXPECT_EQ(result.notifications->back().id, "n19");
  EXPECT_EQ(result.notifications->back().title, "Notice");
  EXPECT_EQ(result.notifications->back().isRead, false);
}

// Bodies of the wrong shape end in a generic failure, on the Worker as on any thread.
TEST(AnswerReaderTest, BodiesOfTheWrongShapeAreGenericFailures) {
  Context ctx;
  const QByteArray bodies[] = {"", "[1]", "{\"notifications\":[1]}", QByteArray("{\"a\":1}\0{", 9)};
  for (const QByteArray& body : bodies) {
    SCOPED_TRACE(body.toStdString());
    const auto result = readNow<NotificationListRp>(ctx, body);
    EXPECT_TRUE(result.error);
    EXPECT_FALSE(result.message);
  }
  EXPECT_FALSE(readOverflowDevices("{\"devices\":7}"));
  EXPECT_EQ(readMessageMember(R"({"message":"wrong password","n":99999999999999999999999})"),
            "wrong password");
}

}  // namespace
}  // namespace app

#include "app/data/network/dashboard_reader.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <future>

#include "app/core/context.h"
#include "app/core/utils/crypto.h"
#include "app/core/utils/util_services.h"
#include "app/core/utils/worker.h"
#include "app/data/models/dashboard_values.h"
#include "app/data/models/notification_list_rp.h"
#include "app/data/network/answer_reader.h"
#include "app/data/network/answer_worker.h"
#include "app/data/network/api_session.h"
#include "app/data/network/read_stop.h"
#include "app/data/storage/process_values.h"
#include "app/data/storage/read_effects.h"
#include "app/data/storage/shared_store.h"
#include "app/data/storage/storage_keys.h"
#include "tests/app/data/models/recording_env.h"
#include "tests/app/data/network/payload_sealing.h"
#include "tests/app/data/storage/storage_fixture.h"

namespace app {
namespace {

using testing::RecordingCrashReporter;

const PayloadKey kKey{"OrvantaTestPayloadKey0123456789!", "OrvantaTestIV123"};

std::string server(int id) {
  const std::string n = std::to_string(id);
  return R"({"id":"s)" + n + R"(","name":"Server )" + n +
         R"(:premium","type":"vip","ip_type":"v4","status_color":"#00ff00","is_recommended":0,)"
         R"("index":)" +
         n + R"(,"ping":40,"address":"s)" + n +
         R"(.example.test","icon_path":"https://img.example.test/s.svg","code":"DEU",)"
         R"("protocol_type":"v2ray_protocol","config":{"required_pfs":false,"sni":"cdn.example.test",)"
         R"("routing":{"domainStrategy":"AsIs","rules":[{"type":"field","outboundTag":"direct",)"
         R"("domain":["geosite:private"]}]}},"authorization_string":[{"protocol":"vless",)"
         R"("tag":"proxy","settings":{"vnext":[{"address":"s.example.test","port":443,"users":)"
         R"([{"id":"0b5e","flow":""}]}]},"streamSettings":{"network":"ws","security":"tls"}}],)"
         R"("country_name_translations":{"en":"Germany","fa":"\u0622\u0644\u0645\u0627\u0646"},)"
         R"("memory_limit":false,"is_ready_to_apply":1,"need_to_send_traffic_usage":true,)"
         R"("tags":["fast","stream"]})";
}

// A dashboard of at least `bytes` of JSON text, in groups of countries of 50 servers.
QByteArray dashboardOf(std::size_t bytes, int* servers) {
  std::string countries;
  int id = 0;
  for (int c = 0; countries.size() < bytes; ++c) {
    std::string list;
    for (int i = 0; i < 50; ++i) list += (i ? "," : "") + server(id++);
    countries += (c ? "," : "") + std::string(R"({"id":"c)") + std::to_string(c) +
                 R"(","icon_path":"https://img.example.test/c.svg","servers":[)" + list + "]}";
  }
  *servers = id;
  return QByteArray::fromStdString(
      R"({"token":"tok","Services":[{"id":"g","icon_path":"https://img.example.test/g.svg",)"
      R"("countries":[)" +
      countries +
      R"(]}],"User":{"id":"u1","username":""},"appData":[{"name":"App Name","value":"Orvanta"}],)"
      R"("v2ray_ping_test_link":"https://ping.example.test","send_external_config_traffic_in_minutes":30})");
}

QByteArray answerBody(const QByteArray& json) {
  return R"({"data":")" + test::sealPayload(json, kKey.key.toUtf8(), kKey.iv.toUtf8()) + R"("})";
}

// An answer whose payload is these gzip bytes, as they are.
QByteArray answerOfGzip(const QByteArray& zipped) {
  return R"({"data":")" + test::sealGzip(zipped, kKey.key.toUtf8(), kKey.iv.toUtf8()) + R"("})";
}

// The gzip bytes with `time` as the header's modification time, as a server stamps it.
QByteArray stampedAt(QByteArray zipped, quint32 time) {
  for (int i = 0; i < 4; ++i) zipped[4 + i] = static_cast<char>(time >> (8 * i));
  return zipped;
}

std::string sha256Hex(const QByteArray& bytes) {
  return crypto::toHexLower(crypto::sha256(bytes.toStdString()));
}

QCoro::Task<> readInto(Context& ctx, QByteArray body, LoginRp& out, bool& done,
                       ReadStop stop = {}) {
  QCoro::Task<LoginRp> reading = readDashboardAnswer(ctx, std::move(body), std::move(stop));
  out = co_await std::move(reading);
  done = true;
}

// Holds a worker until released, so that work handed to it meanwhile waits in its queue.
class HeldWorker {
 public:
  explicit HeldWorker(Worker& worker) {
    std::function<int()> hold = [released = release_.get_future().share()] {
      released.wait();
      return 0;
    };
    held_.emplace(worker.run<int>(std::move(hold)));
  }
  ~HeldWorker() { release(); }
  void release() {
    if (released_) return;
    released_ = true;
    release_.set_value();
  }

 private:
  std::promise<void> release_;
  bool released_ = false;
  std::optional<QCoro::Task<int>> held_;
};

class DashboardReaderTest : public ::testing::Test {
 protected:
  DashboardReaderTest() : ctx((storage.start(), *storage.ctx)) {
    ctx.put(std::make_unique<PayloadKeySource>(PayloadKeySource{[] { return kKey; }}));
    crash = &static_cast<RecordingCrashReporter&>(
        ctx.put<CrashReporterUser>(std::make_unique<RecordingCrashReporter>()));
    // The image pre-cache, noting the thread it is asked on.
    ctx.get<ImagePreCache>().preCache = [this](const std::string& url) {
      preCached.push_back(url);
      threads.push_back(QThread::currentThread());
    };
  }
  test::StorageFixture storage;
  Context& ctx;
  RecordingCrashReporter* crash = nullptr;
  std::vector<std::string> preCached;
  std::vector<QThread*> threads;
};

TEST_F(DashboardReaderTest, TheUiThreadKeepsItsFramesWhileATenMegabyteDashboardIsRead) {
  int servers = 0;
  const QByteArray body = answerBody(dashboardOf(10'000'000, &servers));

  // A frame every 16 ms; each notes whether the reading's side effects had been applied yet.
  // A frame that runs in the same event batch as the result, after it, is not early.
  int frames = 0;
  int framesAfterEffects = 0;
  LoginRp result;
  bool done = false;
  QTimer frame;
  frame.setInterval(16);
  QObject::connect(&frame, &QTimer::timeout, [&] {
    ++frames;
    if (!done && !crash->users.empty()) ++framesAfterEffects;
  });
  frame.start();

  auto reading = readInto(ctx, body, result, done);
  int framesWhileReading = 0;
  while (!done) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (!done) framesWhileReading = frames;
  }
  frame.stop();

  EXPECT_GE(framesWhileReading, 2) << "the timer must keep firing while the read is in flight";
  EXPECT_EQ(framesAfterEffects, 0) << "side effects come with the result, not before";
  ASSERT_FALSE(result.error);
  ASSERT_TRUE(result.data && result.data->services);
  std::size_t read = 0;
  for (const auto& country : *result.data->services->front().countries)
    read += country.servers->size();
  EXPECT_EQ(read, static_cast<std::size_t>(servers));
  EXPECT_EQ(result.token, "tok");
  // The side effects, made on the UI thread.
  EXPECT_EQ(ctx.get<SharedStore>().getAppName(), "Orvanta");
  EXPECT_EQ(ctx.get<SharedStore>().getSendTrafficTime(), 30);
  EXPECT_EQ(preCached.size(), 1u + result.data->services->front().countries->size());
  EXPECT_EQ(threads, std::vector<QThread*>(preCached.size(), QThread::currentThread()));
  EXPECT_EQ(crash->users.size(), 1u);
  const auto& values = ctx.get<DashboardValues>();
  EXPECT_TRUE(values.usernameEmpty);
  EXPECT_EQ(values.v2rayPingTestLink, "https://ping.example.test");
  EXPECT_EQ(values.currentAppName, "Orvanta");
}

TEST_F(DashboardReaderTest, ServerNamesAreCutByTheValueTheReadStartsWith) {
  ctx.get<DashboardValues>().usernameEmpty = true;
  int servers = 0;
  LoginRp result;
  bool done = false;
  auto reading = readInto(ctx, answerBody(dashboardOf(1, &servers)), result, done);
  while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  ASSERT_FALSE(result.error);
  EXPECT_EQ(result.data->services->front().countries->front().servers->front().name, "Server 0");
}

TEST_F(DashboardReaderTest, WhatCannotBeReadIsAFailureAndKeepsTheEffectsMadeBeforeIt) {
  const std::pair<const char*, QByteArray> cases[] = {
      {"not JSON", "{"},
      {"not an object", "[1]"},
      {"no data", R"({"other":"x"})"},
      {"data not a text", R"({"data":5})"},
      {"payload does not decode", R"({"data":"abc"})"},
      {"dashboard not an object", answerBody("[1]")},
      // The app name is read before the bad plan, as on the UI thread.
      {"dashboard fails part way",
       answerBody(R"({"appData":[{"name":"App Name","value":"X"}],"metaData":5})")},
  };
  for (const auto& [name, body] : cases) {
    SCOPED_TRACE(name);
    LoginRp result;
    bool done = false;
    auto reading = readInto(ctx, body, result, done);
    while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_TRUE(result.error);
    EXPECT_FALSE(result.data);
  }
  EXPECT_EQ(ctx.get<SharedStore>().getAppName(), "X");
  EXPECT_EQ(ctx.get<DashboardValues>().currentAppName, "X");
}

TEST_F(DashboardReaderTest, TheHeldDashboardsPayloadIsKnownByItsDigestAndNotReadAgain) {
  int servers = 0;
  const QByteArray json = dashboardOf(3, &servers);
  const QByteArray zipped = test::gzipBytes(json);
  ASSERT_EQ(zipped.mid(4, 4), QByteArray(4, '\0'));
  ModelReading reading = modelReading(ctx);
  const LoginRp read =
      decodeDashboardAnswer(answerOfGzip(stampedAt(zipped, 1700000000)), kKey, reading);
  ASSERT_FALSE(read.error);
  ASSERT_TRUE(read.data);
  // Of the gzip bytes, their time counted as zero.
  EXPECT_EQ(read.answerDigest, sha256Hex(zipped));
  EXPECT_FALSE(read.sameAsHeld);

  // The same text compressed again at another time: the same payload.
  ModelReading again = modelReading(ctx);
  const LoginRp same = decodeDashboardAnswer(answerOfGzip(stampedAt(zipped, 1700000060)), kKey,
                                             again, {}, read.answerDigest);
  EXPECT_FALSE(same.error);
  EXPECT_TRUE(same.sameAsHeld);
  EXPECT_FALSE(same.data);
  EXPECT_EQ(same.answerDigest, read.answerDigest);
  EXPECT_TRUE(again.effects == ModelReading{}.effects);

  // One byte else is another text, and the same text compressed otherwise other bytes: both
  // read in full.
  QByteArray changed = json;
  changed.replace("Server 1:", "Server 9:");
  for (const QByteArray& other : {test::gzipBytes(changed), test::gzipBytes(json, 1)}) {
    ModelReading otherReading = modelReading(ctx);
    const LoginRp otherRead =
        decodeDashboardAnswer(answerOfGzip(other), kKey, otherReading, {}, read.answerDigest);
    EXPECT_FALSE(otherRead.sameAsHeld);
    ASSERT_TRUE(otherRead.data);
    EXPECT_EQ(otherRead.answerDigest, sha256Hex(other));
    EXPECT_NE(otherRead.answerDigest, read.answerDigest);
  }

  // The stored form keeps the digest; a digest of another form is read as none.
  ModelReading stored;
  EXPECT_EQ(LoginRp::fromJson(read.toJson(), stored).answerDigest, read.answerDigest);
  for (const std::string& bad : {std::string("abc"), read.answerDigest.substr(1) + "G",
                                 crypto::toHexLower(std::string(32, '\xff')).replace(0, 1, "F")}) {
    Json form = read.toJson();
    form["answerDigest"] = bad;
    EXPECT_TRUE(LoginRp::fromJson(form, stored).answerDigest.empty()) << bad;
  }
}

// The held dashboard's payload is told from its gzip bytes alone: gzip bytes that could not be
// inflated, or only past the bound, are still the held payload when their digest is the held one.
TEST_F(DashboardReaderTest, TheHeldDashboardsPayloadIsNotInflated) {
  QByteArray badCheck = test::gzipBytes(R"({"a":1})");
  badCheck[badCheck.size() - 8] = static_cast<char>(badCheck[badCheck.size() - 8] ^ 1);
  const struct {
    const char* name;
    QByteArray zipped;
    std::string message;  // read without a held digest: "" for none
  } cases[] = {
      {"the trailer's check is wrong", badCheck, ""},
      {"past the bound",
       test::gzipBytes(QByteArray(static_cast<qsizetype>(kMaxInflatedBytes) + 1, ' '), 9),
       kAnswerTooLarge},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ModelReading reading = modelReading(ctx);
    const LoginRp read = decodeDashboardAnswer(answerOfGzip(c.zipped), kKey, reading);
    EXPECT_TRUE(read.error);
    EXPECT_EQ(read.message.value_or(""), c.message);
    EXPECT_TRUE(read.answerDigest.empty());

    const LoginRp held =
        decodeDashboardAnswer(answerOfGzip(c.zipped), kKey, reading, {}, sha256Hex(c.zipped));
    EXPECT_FALSE(held.error);
    EXPECT_TRUE(held.sameAsHeld);
    EXPECT_FALSE(held.data);
  }
}

TEST_F(DashboardReaderTest, AReadIsPureAndItsEffectsAreMadeOnlyWhenApplied) {
  int servers = 0;
  const QByteArray body = answerBody(dashboardOf(3, &servers));
  ModelReading first = modelReading(ctx);
  ModelReading second = modelReading(ctx);
  const LoginRp a = decodeDashboardAnswer(body, kKey, first);
  const LoginRp b = decodeDashboardAnswer(body, kKey, second);
  ASSERT_FALSE(a.error);
  EXPECT_EQ(json::dump(a.toJson()), json::dump(b.toJson()));
  EXPECT_TRUE(first.effects == second.effects);
  // Nothing outside the readings changed.
  EXPECT_TRUE(crash->users.empty());
  EXPECT_TRUE(preCached.empty());
  EXPECT_FALSE(ctx.get<DashboardValues>().usernameEmpty);
  EXPECT_EQ(ctx.get<DashboardValues>().currentAppName, "Orvanta");
  EXPECT_FALSE(ctx.get<SharedStore>().get(storage_keys::kSendTrafficTime).has_value());
  EXPECT_FALSE(ctx.get<SharedStore>().get(storage_keys::kAppName).has_value());

  // Changed meanwhile on the owning thread and not noted by the read: stays.
  ctx.get<DashboardValues>().v2rayPingTestLink = "changed meanwhile";
  first.effects.v2rayPingTestLink.reset();
  applyReadEffects(ctx, first.effects);
  EXPECT_EQ(crash->users.size(), 1u);
  EXPECT_EQ(preCached, first.effects.preCacheImages);
  EXPECT_TRUE(ctx.get<DashboardValues>().usernameEmpty);
  EXPECT_EQ(ctx.get<DashboardValues>().v2rayPingTestLink, "changed meanwhile");
  EXPECT_EQ(ctx.get<SharedStore>().getSendTrafficTime(), 30);
}

}  // namespace
}  // namespace app

namespace app {
namespace {

// A read that went stale while it waited for the worker gives a failure and makes none of its
// effects; one that nothing made stale is read as usual.
TEST_F(DashboardReaderTest, AReadMadeStaleWhileItWaitsIsDroppedWithItsEffects) {
  struct Case {
    const char* name;
    std::function<void(Context&)> meanwhile;
    bool read;
  };
  const Case cases[] = {
      {"nothing happens", [](Context&) {}, true},
      {"a newer dashboard request",
       [](Context& c) { c.get<ReadStops>().begin(ReadKind::kDashboard); }, false},
      {"a sign-out", [](Context& c) { c.get<ProcessValues>().setToken(""); }, false},
      {"a notification request",
       [](Context& c) { c.get<ReadStops>().begin(ReadKind::kNotifications); }, true},
  };
  int servers = 0;
  const QByteArray body = answerBody(dashboardOf(3, &servers));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ctx.get<ProcessValues>().setToken("session-token");
    ctx.get<SharedStore>().remove(storage_keys::kAppName);
    LoginRp result;
    bool done = false;
    {
      HeldWorker held(ctx.get<Worker>());
      auto reading =
          readInto(ctx, body, result, done, ctx.get<ReadStops>().begin(ReadKind::kDashboard));
      c.meanwhile(ctx);
      held.release();
      while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    EXPECT_EQ(!result.error, c.read);
    EXPECT_EQ(result.data.has_value(), c.read);
    EXPECT_EQ(ctx.get<SharedStore>().get(storage_keys::kAppName).has_value(), c.read);
  }
}

// The body of a notification list whose read waits for `gate`, on the answers' worker.
std::promise<void>* notificationGate = nullptr;
NotificationListRp heldNotificationRead(const QByteArray& body) {
  notificationGate->get_future().wait();
  return readAnswerBody<NotificationListRp>(body);
}

QCoro::Task<> readHeldNotifications(Context& ctx, bool& done) {
  QCoro::Task<std::optional<NotificationListRp>> reading =
      readOffThread(ctx, QByteArray(R"({"notifications":[]})"), &heldNotificationRead);
  co_await std::move(reading);
  done = true;
}

TEST_F(DashboardReaderTest, ADashboardIsReadWhileANotificationListIsStillBeingRead) {
  std::promise<void> gate;
  notificationGate = &gate;
  bool notificationsDone = false;
  auto notifications = readHeldNotifications(ctx, notificationsDone);

  int servers = 0;
  LoginRp result;
  bool done = false;
  auto reading = readInto(ctx, answerBody(dashboardOf(3, &servers)), result, done);
  // Bounded, so that a dashboard queued behind the held list fails here instead of hanging.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done && std::chrono::steady_clock::now() < deadline)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
  EXPECT_TRUE(done) << "the dashboard waited behind the notification list";
  EXPECT_FALSE(notificationsDone);
  gate.set_value();
  while (!done || !notificationsDone)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  EXPECT_FALSE(result.error);
  notificationGate = nullptr;
}

// The same bytes read the same way in every answer: an invalid UTF-8 byte becomes U+FFFD in a
// notification's title as in the dashboard's app name, and neither answer fails for it.
TEST_F(DashboardReaderTest, AnInvalidUtf8ByteReadsTheSameInEveryAnswer) {
  const QByteArray raw = QByteArray("Orv") + char(0xFF) + "anta";
  const NotificationListRp list = readAnswerBody<NotificationListRp>(
      R"({"notifications":[{"id":"n1","title":")" + raw + R"("}]})");
  ASSERT_FALSE(list.error);
  ASSERT_TRUE(list.notifications && list.notifications->size() == 1);
  EXPECT_EQ(list.notifications->front().title,
            "Orv\xEF\xBF\xBD"
            "anta");

  ModelReading reading = modelReading(ctx);
  const LoginRp dashboard = decodeDashboardAnswer(
      answerBody(R"({"appData":[{"name":"App Name","value":")" + raw + R"("}]})"), kKey, reading);
  ASSERT_FALSE(dashboard.error);
  ASSERT_EQ(reading.effects.appNames.size(), 1u);
  EXPECT_EQ(reading.effects.appNames.front(), list.notifications->front().title);
  EXPECT_EQ(readMessageMember(R"({"message":")" + raw + R"("})"),
            list.notifications->front().title);
}

// A payload that inflates past the dashboard's bound is refused with the user told why.
TEST_F(DashboardReaderTest, APayloadPastTheDashboardBoundIsRefusedAsTooLarge) {
  ctx.get<UtilServices>().translate = [](std::string_view key) { return "tr:" + std::string(key); };
  const QByteArray over(static_cast<qsizetype>(kMaxInflatedBytes) + 1, ' ');
  LoginRp result;
  bool done = false;
  auto reading = readInto(ctx, answerBody(over), result, done);
  while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  EXPECT_TRUE(result.error);
  EXPECT_EQ(result.message, "tr:answerTooLarge");
  // Just inside, the same spaces are read (and fail as no JSON object, without that message).
  LoginRp inside;
  done = false;
  auto second = readInto(
      ctx, answerBody(QByteArray(static_cast<qsizetype>(kMaxInflatedBytes), ' ')), inside, done);
  while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  EXPECT_TRUE(inside.error);
  EXPECT_FALSE(inside.message);
}

}  // namespace
}  // namespace app

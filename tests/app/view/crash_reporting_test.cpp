/*
 * Drives the crash reporter against a TLS test server in the same process and reads back what
 * reached it. The tests that send first trust the server's own certificate authority and set the
 * address, then capture, then turn the event loop until a request shows up. One lets a separate
 * process die of an uncaught exception, since that can't be survived in here. The rest check which
 * addresses are accepted, that the sender's network threads end with the reporter, and that having
 * no address is harmless.
 */
#include "app/view/start/crash_reporting.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <nlohmann/json.hpp>

#include "app/core/context.h"
#include "app/data/network/api_session.h"
#include "tests/fixtures/test_backend/test_backend.h"

namespace app {
namespace {

TEST(CrashDsnTest, OnlyWellFormedAddresses) {
  const QString key = "0123456789abcdef0123456789abcdef";
  auto dsn = CrashDsn::parse("https://" + key + "@crash.example.com/42");
  ASSERT_TRUE(dsn);
  EXPECT_EQ(dsn->publicKey, key);
  EXPECT_EQ(dsn->envelopeUrl.toString(), "https://crash.example.com/api/42/envelope/");
  // Each entry breaks one rule of the accepted form: https only, a key of full length in lower
  // case, a project after the slash, and no second path segment.
  for (const QString& bad :
       {QString("http://" + key + "@crash.example.com/42"),
        QString("https://short@crash.example.com/42"),
        QString("https://" + key.toUpper() + "@crash.example.com/42"),
        QString("https://" + key + "@crash.example.com/"),
        QString("https://" + key + "@crash.example.com/4/2"), QString(""), QString("not a url")})
    EXPECT_FALSE(CrashDsn::parse(bad)) << bad.toStdString();
}

TEST(CrashReportingTest, AFatalErrorReachesTheServerAsAnEnvelope) {
  testing::TestBackend backend;
  ASSERT_NE(backend.start(), 0);
  backend.answer("/api/7/envelope/", testing::CannedAnswer::json(200, "{}"));
  Context c;
  // The server's certificate is signed by its own authority, so without this the TLS handshake
  // fails and no request is recorded.
  c.get<TrustedAuthorities>().trust.extraAuthorities = {backend.authority().caCertificate()};
  const QString key = "0123456789abcdef0123456789abcdef";
  auto& crash = c.get<CrashReporting>();
  crash.setDsn(CrashDsn::parse("https://" + key + "@" + backend.hostAndPort() + "/7"));
  crash.setRelease("2.7.3");

  crash.init(0.1);
  CrashReporterUserOf(c).setUser(std::string("u-1"), std::string("demo"));
  crash.captureFatal("start-up failed: boom");
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return !backend.requestsTo("/api/7/envelope/").empty(); }, 10000));
  const auto requests = backend.requestsTo("/api/7/envelope/");
  ASSERT_EQ(requests.size(), 1u);
  const auto& r = requests.front();
  EXPECT_EQ(r.method, "POST");
  EXPECT_TRUE(r.header("x-sentry-auth").contains("sentry_key=" + key.toUtf8()));
  const QList<QByteArray> lines = r.body.split('\n');
  // At least three, not exactly three: a body ending in a newline splits into a fourth, empty
  // piece.
  ASSERT_GE(lines.size(), 3);
  const auto header = nlohmann::json::parse(lines[0].toStdString());
  const auto item = nlohmann::json::parse(lines[1].toStdString());
  const auto event = nlohmann::json::parse(lines[2].toStdString());
  EXPECT_EQ(header["event_id"], event["event_id"]);
  EXPECT_EQ(item["type"], "event");
  // The length counts the bytes of the event line without its newline; a wrong value would make a
  // reader cut the event at the wrong place.
  EXPECT_EQ(item["length"].get<size_t>(), lines[2].size());
  EXPECT_EQ(event["level"], "fatal");
  EXPECT_EQ(event["message"]["formatted"], "start-up failed: boom");
  EXPECT_EQ(event["user"]["username"], "demo");
  EXPECT_EQ(event["release"], "2.7.3");
}

// The network threads of this process's senders (Linux names each after its manager, cut to
// 15 characters); none when the system shows no threads by name.
int networkThreads() {
  int count = 0;
  const QDir tasks("/proc/self/task");
  for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile name(tasks.filePath(task + "/comm"));
    // The prefix is exactly the 15 characters the system keeps, and matching only the start
    // ignores the newline that ends `comm`. A thread that ends between the listing and the open is
    // simply not counted.
    if (name.open(QIODevice::ReadOnly) && name.readAll().startsWith("QNetworkAccessM")) ++count;
  }
  return count;
}

// A report still on its way when the reporter goes is abandoned with it: its network thread
// ends then, not after the application, where its next event would reach nothing.
TEST(CrashReportingTest, ASendUnderWayEndsWithTheReporter) {
  if (!QDir("/proc/self/task").exists()) GTEST_SKIP() << "the system does not list threads";
  testing::TestBackend backend;
  ASSERT_NE(backend.start(), 0);
  // With no answer ever given, the send is still under way when the context goes out of scope
  // below.
  backend.answer("/api/7/envelope/", testing::CannedAnswer::never());
  {
    Context c;
    c.get<TrustedAuthorities>().trust.extraAuthorities = {backend.authority().caCertificate()};
    auto& crash = c.get<CrashReporting>();
    crash.setDsn(CrashDsn::parse("https://0123456789abcdef0123456789abcdef@" +
                                 backend.hostAndPort() + "/7"));
    crash.captureFatal("start-up failed: boom");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !backend.requestsTo("/api/7/envelope/").empty(); }, 10000));
    // Proves the count sees the thread while it lives; otherwise the zero expected after the scope
    // would hold even if the name never matched.
    ASSERT_GT(networkThreads(), 0);
  }
  // The reporter waited for its threads; the system lets go of their names a moment later.
  EXPECT_TRUE(QTest::qWaitFor([] { return networkThreads() == 0; }, 5000));
}

TEST(CrashReportingTest, AnErrorNothingCatchesAfterStartUpIsReportedBeforeTheEnd) {
  testing::TestBackend backend;
  ASSERT_NE(backend.start(), 0);
  backend.answer("/api/7/envelope/", testing::CannedAnswer::json(200, "{}"));
  QTemporaryDir dir;
  const QString ca = dir.filePath("ca.pem");
  QFile file(ca);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(backend.authority().caPem);
  file.close();
  QProcess probe;
  probe.start(CRASH_PROBE,
              {"https://0123456789abcdef0123456789abcdef@" + backend.hostAndPort() + "/7", ca});
  // Waiting by the event loop lets QProcess notice the child's end while this process goes on
  // handling its own events.
  ASSERT_TRUE(QTest::qWaitFor([&] { return probe.state() == QProcess::NotRunning; }, 20000));
  // An uncaught exception ends in an abort, which counts as a crash; the probe's early `return 2`
  // would be a normal exit.
  EXPECT_EQ(probe.exitStatus(), QProcess::CrashExit);
  const auto requests = backend.requestsTo("/api/7/envelope/");
  ASSERT_EQ(requests.size(), 1u);
  // The type is named in its mangled form: `St` for std, then 11, the length of `logic_error`.
  EXPECT_TRUE(requests.front().body.contains(R"x("formatted":"uncaught error (St11logic_error)")x"))
      << requests.front().body.toStdString();
  EXPECT_FALSE(requests.front().body.contains("nobody catches this"));
}

TEST(CrashReportingTest, NoAddressNoReport) {
  Context c;
  auto& crash = c.get<CrashReporting>();
  crash.init(0.1);
  crash.captureFatal("x");  // nothing to send to, and no crash
  crash.clearUser();
  const QByteArray envelope = crash.envelopeFor("m", "id", "t");
  // Without a user the key is absent altogether, not present and empty.
  EXPECT_FALSE(envelope.contains("\"user\""));
}

}  // namespace
}  // namespace app

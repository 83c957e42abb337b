/*
 * Drives sendHttp and HttpTransport over TLS connections to a TestBackend on this machine and
 * checks what every exchange hands back. A test registers canned answers by path, sends through a
 * transport that trusts the backend's own authority, and then compares the HttpResponse with the
 * requests the backend recorded. How an exchange ended is read from the response's flags
 * (timedOut, cancelled, refused, tooLarge), with status 0 where no HTTP answer came. The waits run
 * the Qt event loop on the test's thread, so a test that polls must keep pumping events.
 */
#include "app/data/network/http_transport.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <QDeadlineTimer>
#include <QNetworkProxy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <cstdint>

#include "tests/fixtures/test_backend/test_backend.h"
#include "tests/support/network_threads.h"

namespace app {
namespace {

using testing::CannedAnswer;
using testing::TestAuthority;
using testing::TestBackend;
using namespace std::chrono_literals;

// The time-out of a request the server answers at once: only a test that fails waits it out,
// and a loaded machine never does. Silent servers get short ones of their own.
constexpr std::chrono::milliseconds kAnswered = 30s;

// GoogleTest builds a new fixture for each test, so canned answers and recorded requests never
// carry over from one test to the next.
class HttpTransportTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so no test asks a backend that did
  // not start for its origin.
  void SetUp() override { ASSERT_NE(backend.start(), 0); }

  // Without a transport each call gets a new one. Pass the same transport to several calls when a
  // test is about what survives between requests, as the cookie test does.
  HttpResponse get(const QString& path, std::chrono::milliseconds timeout = kAnswered,
                   std::shared_ptr<HttpTransport> transport = nullptr) {
    if (!transport) transport = trusting();
    HttpRequest request;
    request.url = QUrl(backend.origin() + path);
    request.timeout = timeout;
    return QCoro::waitFor(sendHttp(transport, request));
  }
  // Sends with a guard that cancels the request after a minute, so that a time-out that never
  // fires shows as a cancelled response rather than as a hang.
  HttpResponse sendGuarded(HttpRequest request) {
    // The request is taken by value, so putting the guard in replaces the token only in this copy:
    // a caller can change its own request and send it again, but a cancel token it had set is not
    // used.
    auto guard = std::make_shared<CancelToken>();
    request.cancelToken = guard;
    // The lambda shares ownership of the token, which is also the timer's context object, so the
    // token lives until the timer fires even when the response came long before.
    QTimer::singleShot(60s, guard.get(), [guard] { guard->cancel("guard"); });
    return QCoro::waitFor(sendHttp(trusting(), request));
  }
  std::shared_ptr<HttpTransport> trusting() {
    return std::make_shared<HttpTransport>(TlsTrust{{backend.authority().caCertificate()}});
  }

  TestBackend backend;
};

TEST_F(HttpTransportTest, TrustedAuthorityGivesTheAnswer) {
  backend.answer("/hello", CannedAnswer::json(200, R"({"a":1})"));
  const HttpResponse response = get("/hello");
  EXPECT_TRUE(response.isSuccess()) << response.errorText.toStdString();
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.body, R"({"a":1})");
  ASSERT_EQ(backend.requestsTo("/hello").size(), 1u);
  EXPECT_FALSE(backend.requestsTo("/hello")[0].hasHeader("Cookie"));
}

TEST_F(HttpTransportTest, ApplicationProxyIsNotUsed) {
  backend.answer("/hello", CannedAnswer::json(200, "{}"));
  // Listens but never speaks as a proxy. A transport that followed the application proxy would
  // connect here, which would show as a pending connection and a failed request.
  QTcpServer deadProxy;
  ASSERT_TRUE(deadProxy.listen(QHostAddress::LocalHost));
  // This setting is global to the process, so it is set to no proxy again before the checks, and a
  // failed check cannot leave later tests pointing at the dead port.
  QNetworkProxy::setApplicationProxy(
      QNetworkProxy(QNetworkProxy::HttpProxy, "127.0.0.1", deadProxy.serverPort()));
  const HttpResponse response = get("/hello");
  QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
  EXPECT_TRUE(response.isSuccess()) << response.errorText.toStdString();
  EXPECT_FALSE(deadProxy.hasPendingConnections());
}

TEST_F(HttpTransportTest, StatusOfAnErrorAnswerIsKept) {
  backend.answer("/gone", CannedAnswer::json(500, R"({"message":"boom"})"));
  const HttpResponse response = get("/gone");
  EXPECT_FALSE(response.isSuccess());
  EXPECT_EQ(response.status, 500);
  EXPECT_EQ(response.body, R"({"message":"boom"})");
}

TEST_F(HttpTransportTest, UnknownAuthorityIsRefused) {
  backend.answer("/hello", CannedAnswer::json(200, "{}"));
  // A second authority that did not sign the backend's certificate. The TLS handshake fails before
  // any HTTP is sent, hence status 0 and no recorded request.
  const auto stranger = TestAuthority::create("Some Other CA");
  const HttpResponse response = get(
      "/hello", kAnswered, std::make_shared<HttpTransport>(TlsTrust{{stranger.caCertificate()}}));
  EXPECT_EQ(response.status, 0);
  EXPECT_FALSE(response.errorText.isEmpty());
  EXPECT_TRUE(backend.requests().empty());
}

TEST_F(HttpTransportTest, SilentServerEndsInATimeOut) {
  backend.answer("/silent", CannedAnswer::never());
  HttpRequest request;
  request.url = QUrl(backend.origin() + "/silent");
  request.timeout = 300ms;
  const HttpResponse response = sendGuarded(request);
  EXPECT_TRUE(response.timedOut);
  EXPECT_FALSE(response.cancelled) << "the time-out did not end the request";
  EXPECT_FALSE(response.isSuccess());
}

TEST_F(HttpTransportTest, RefusedConnectionIsAFailure) {
  // Listening and closing again yields a port number that was free a moment ago, so the connection
  // is refused at once instead of running into the time-out.
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
  const quint16 port = closed.serverPort();
  closed.close();
  HttpRequest request;
  request.url = QUrl(QStringLiteral("https://127.0.0.1:%1/x").arg(port));
  request.timeout = kAnswered;
  const HttpResponse response = QCoro::waitFor(sendHttp(trusting(), request));
  EXPECT_EQ(response.status, 0);
  EXPECT_FALSE(response.timedOut);
  EXPECT_FALSE(response.errorText.isEmpty());
}

TEST_F(HttpTransportTest, CancelledTokenAbortsTheRequestInFlight) {
  backend.answer("/silent", CannedAnswer::never());
  auto token = std::make_shared<CancelToken>();
  HttpRequest request;
  request.url = QUrl(backend.origin() + "/silent");
  request.timeout = 10s;
  request.cancelToken = token;
  // QCoro tasks start eagerly, so the request is already under way here and goes out while the
  // loop below pumps events, before anything awaits the task.
  auto task = sendHttp(trusting(), request);
  // Cancel once the server has the request.
  while (backend.requests().empty()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  token->cancel("session_expired");
  const HttpResponse response = QCoro::waitFor(std::move(task));
  EXPECT_TRUE(response.cancelled);
  EXPECT_FALSE(response.timedOut);
}

// Stores the result where a test can poll for it, so two exchanges can be watched at once. The
// pointed-to optional must outlive the returned task.
QCoro::Task<> responseInto(QCoro::Task<HttpResponse> exchange, std::optional<HttpResponse>* out) {
  *out = co_await std::move(exchange);
}

TEST_F(HttpTransportTest, ClosingEndsEveryExchangeAndTheNetworkThread) {
  backend.answer("/silent", CannedAnswer::never());
  const auto transport = trusting();
  HttpRequest request;
  request.url = QUrl(backend.origin() + "/silent");
  request.timeout = 10s;
  std::optional<HttpResponse> first, second;
  auto firstDone = responseInto(sendHttp(transport, request), &first);
  auto secondDone = responseInto(sendHttp(transport, request), &second);
  // Both requests must have reached the server before the close; otherwise the test would not show
  // that exchanges in flight are ended.
  while (backend.requests().size() < 2)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  const auto threadsBefore = test_support::networkAccessThreads();

  // The exchanges still hold the transport; closing it ends them all the same, long before
  // their own time-outs.
  transport->close();
  EXPECT_FALSE(transport->isOpen());
  // The thread count is optional, and the thread checks are skipped where there is none. With a
  // count of n, closing this one transport must bring it down to n - 1.
  if (threadsBefore) {
    EXPECT_GE(*threadsBefore, 1);
    EXPECT_TRUE(test_support::networkAccessThreadsDropTo(*threadsBefore - 1));
  }
  // Three seconds is well below the requests' own 10 s time-out, so responses that arrive within
  // it were ended by the close.
  const QDeadlineTimer bound(3s);
  while (!(first && second) && !bound.hasExpired())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  for (const auto* response : {&first, &second}) {
    ASSERT_TRUE(response->has_value());
    EXPECT_TRUE((*response)->cancelled);
    EXPECT_FALSE((*response)->timedOut);
    EXPECT_EQ((*response)->status, 0);
  }
  // A request on the closed transport is never sent.
  EXPECT_TRUE(QCoro::waitFor(sendHttp(transport, request)).cancelled);
  // Still the two from before the close: the third request never reached the server.
  EXPECT_EQ(backend.requests().size(), 2u);
}

TEST_F(HttpTransportTest, CookiesAreNeitherKeptNorSent) {
  backend.answer("/hello",
                 CannedAnswer::json(200, "{}").withHeader("Set-Cookie", "session=abc; Path=/"));
  // Both requests share one transport, since cookies kept by a transport would not show if each
  // request had a new one.
  const auto transport = trusting();
  EXPECT_TRUE(get("/hello", kAnswered, transport).isSuccess());
  EXPECT_TRUE(get("/hello", kAnswered, transport).isSuccess());
  ASSERT_EQ(backend.requestsTo("/hello").size(), 2u);
  EXPECT_FALSE(backend.requestsTo("/hello")[1].hasHeader("Cookie"));
}

TEST_F(HttpTransportTest, RedirectsAreAnswersNeverFollowed) {
  backend.answer("/target", CannedAnswer::json(200, R"({"ok":true})"));
  // Five statuses with two methods give ten exchanges. The check on /target covers all those sent
  // so far, so one followed redirect fails every later round too.
  for (const int status : {301, 302, 303, 307, 308}) {
    for (const char* method : {"GET", "POST"}) {
      SCOPED_TRACE(std::to_string(status) + " " + method);
      backend.answer("/moved",
                     CannedAnswer::json(status, "{}")
                         .withHeader("Location", (backend.origin() + "/target").toUtf8()));
      HttpRequest request;
      request.method = method;
      request.url = QUrl(backend.origin() + "/moved");
      request.timeout = kAnswered;
      // The credentials here and in the POST body are what a followed redirect could carry on to
      // another address.
      request.setHeader("Authorization", "Bearer secret");
      if (request.method == "POST") request.body = R"({"password":"p"})";
      const HttpResponse response = sendGuarded(request);
      EXPECT_EQ(response.status, status);
      EXPECT_FALSE(response.isSuccess());
      EXPECT_TRUE(backend.requestsTo("/target").empty());
    }
  }
}

TEST_F(HttpTransportTest, HeaderValuesWithLineBreaksAreNeverSent) {
  backend.answer("/hello", CannedAnswer::json(200, "{}"));
  // Covers CR LF, a bare LF, a NUL byte and a line break in the name. The NUL value needs its
  // explicit length of 4, or the QByteArray would end at "en".
  const std::pair<QByteArray, QByteArray> headers[] = {
      {"Authorization", QByteArray("Bearer a\r\nX-Injected: 1")},
      {"Authorization", QByteArray("Bearer a\nX-Injected: 1")},
      {"lang", QByteArray("en\0x", 4)},
      {"X-Name\r\nX-Injected", "1"},
  };
  for (const auto& [name, value] : headers) {
    HttpRequest request;
    request.url = QUrl(backend.origin() + "/hello");
    request.timeout = kAnswered;
    request.setHeader(name, value);
    const HttpResponse response = sendGuarded(request);
    EXPECT_TRUE(response.refused);
    EXPECT_FALSE(response.isSuccess());
  }
  EXPECT_TRUE(backend.requests().empty());
}

TEST_F(HttpTransportTest, ExtraAuthoritiesApplyToLoopbackHostsOnly) {
  const auto transport = trusting();
  const QSslCertificate extra = backend.authority().caCertificate();
  const std::pair<const char*, bool> hosts[] = {
      {"https://127.0.0.1:8443/x", true},
      {"https://localhost/x", true},
      {"https://[::1]:8443/x", true},
      {"https://127.8.9.10/x", true},
      {"https://api.example.com/x", false},
      {"https://10.0.0.1/x", false},
      {"https://localhost.example.com/x", false},
  };
  for (const auto& [url, trusted] : hosts) {
    EXPECT_EQ(transport->sslFor(QUrl(url)).caCertificates().contains(extra), trusted) << url;
  }
}

TEST_F(HttpTransportTest, ConnectionThatIsNeverEstablishedTimesOut) {
  // Accepts the connection and never answers the TLS handshake: the request is never sent.
  QTcpServer mute;
  ASSERT_TRUE(mute.listen(QHostAddress::LocalHost));
  HttpRequest request;
  request.url = QUrl(QStringLiteral("https://127.0.0.1:%1/x").arg(mute.serverPort()));
  // Far above the 300 ms connect time-out, so a quick end can only come from the connect limit,
  // which the error text below confirms.
  request.timeout = 30s;
  request.connectTimeout = 300ms;
  const HttpResponse response = sendGuarded(request);
  EXPECT_TRUE(response.timedOut);
  EXPECT_FALSE(response.cancelled) << "the connect time-out did not end the request";
  EXPECT_EQ(response.errorText, "connection timed out");
}

TEST_F(HttpTransportTest, AnswerLargerThanTheLimitFails) {
  // The body is 5002 bytes: over the first limit of 1000 and under the second of 10000.
  backend.answer("/big", CannedAnswer::json(200, QByteArray(5000, ' ') + "{}"));
  HttpRequest request;
  request.url = QUrl(backend.origin() + "/big");
  request.timeout = kAnswered;
  request.maxResponseBytes = 1000;
  const HttpResponse response = sendGuarded(request);
  EXPECT_FALSE(response.isSuccess());
  EXPECT_TRUE(response.body.isEmpty());
  request.maxResponseBytes = 10000;
  EXPECT_TRUE(sendGuarded(request).isSuccess());
}

// An answer is handed over byte for byte whole when it is as long as the limit, in however many
// pieces it arrives, and refused with nothing kept when it is a byte longer.
TEST_F(HttpTransportTest, AnswerAtTheLimitIsWholeAndOneByteMoreFails) {
  for (const int size : {1, 1000, 70'000, 3'000'000}) {
    SCOPED_TRACE(size);
    QByteArray body(size, Qt::Uninitialized);
    // The values repeat only every 251 bytes, a prime, so a piece lost, doubled or swapped at a
    // power-of-two boundary changes the content. For size 1000 the first two bytes are 247 and
    // 134. The 64-bit product is needed because 3,000,000 * 7919 overflows an int.
    for (int i = 0; i < size; ++i)
      body[i] = static_cast<char>((static_cast<std::int64_t>(i) * 7919 + size) % 251);
    backend.answer("/sized", CannedAnswer::json(200, body));
    HttpRequest request;
    request.url = QUrl(backend.origin() + "/sized");
    request.timeout = kAnswered;
    request.maxResponseBytes = size;
    const HttpResponse whole = sendGuarded(request);
    EXPECT_TRUE(whole.isSuccess()) << whole.errorText.toStdString();
    EXPECT_TRUE(whole.body == body) << whole.body.size() << " bytes of " << size;
    // For size 1 this makes the limit 0, and the answer must still be refused: 0 does not mean
    // unlimited.
    request.maxResponseBytes = size - 1;
    const HttpResponse over = sendGuarded(request);
    EXPECT_TRUE(over.tooLarge);
    EXPECT_TRUE(over.body.isEmpty());
  }
}

// An answer that drips one byte a second never lets the time-out for the next bytes pass: the
// whole-answer deadline ends it, as a time-out with no answer (the usual network-error text),
// within its bound. The next request is served.
TEST_F(HttpTransportTest, AnswerThatDripsIsRefusedAtItsDeadline) {
  // At one byte a second the 142 bytes would take over two minutes, far past the 2.5 s deadline.
  backend.answer("/drip", CannedAnswer::drip(QByteArray(142, 'x'), 1s));
  backend.answer("/hello", CannedAnswer::json(200, R"({"a":1})"));
  const auto transport = trusting();
  HttpRequest request;
  request.url = QUrl(backend.origin() + "/drip");
  request.timeout = 15s;  // far longer than the gap between two bytes
  request.deadline = 2500ms;
  // The guard is set up by hand because sendGuarded makes its own transport, while the follow-up
  // request must go through this same one.
  auto guard = std::make_shared<CancelToken>();
  request.cancelToken = guard;
  QTimer::singleShot(30s, guard.get(), [guard] { guard->cancel("guard"); });
  const HttpResponse response = QCoro::waitFor(sendHttp(transport, request));
  EXPECT_TRUE(response.timedOut) << response.errorText.toStdString();
  EXPECT_FALSE(response.cancelled) << "the deadline did not end the request";
  EXPECT_FALSE(response.hasAnswer());
  EXPECT_TRUE(response.body.isEmpty());
  // The deadline and the time-out both set timedOut; the wording tells which of them ended the
  // request.
  EXPECT_TRUE(response.errorText.contains("within")) << "not ended by the deadline";

  HttpRequest next;
  next.url = QUrl(backend.origin() + "/hello");
  next.timeout = kAnswered;
  const HttpResponse served = QCoro::waitFor(sendHttp(transport, next));
  EXPECT_TRUE(served.isSuccess()) << served.errorText.toStdString();
  EXPECT_EQ(served.body, R"({"a":1})");
}

// Each answer's deadline grows with its bound: 60 s, and 1 s for each 256 KiB.
TEST(AnswerDeadlineTest, GrowsWithTheAnswersBound) {
  // Each started 256 KiB counts as a full second: one byte already gives 61 s, and one byte past
  // 256 KiB gives 62 s. 4 MiB is 16 such blocks, so 76 s, and 64 MiB is 256 blocks, so 316 s.
  const struct {
    qint64 bound;
    std::chrono::seconds deadline;
  } cases[] = {{0, 60s},
               {1, 61s},
               {256 * 1024, 61s},
               {256 * 1024 + 1, 62s},
               {4ll * 1024 * 1024, 76s},
               {64ll * 1024 * 1024, 316s}};
  for (const auto& c : cases) EXPECT_EQ(answerDeadline(c.bound), c.deadline) << c.bound;
}

}  // namespace
}  // namespace app

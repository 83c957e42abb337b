#include "app/data/network/http_transport.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <QNetworkProxy>
#include <QTcpServer>

#include "tests/fixtures/test_backend/test_backend.h"

namespace app {
namespace {

using testing::CannedAnswer;
using testing::TestAuthority;
using testing::TestBackend;
using namespace std::chrono_literals;

class HttpTransportTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(backend.start(), 0); }

  HttpResponse get(const QString& path, std::chrono::milliseconds timeout = 5s,
                   std::shared_ptr<HttpTransport> transport = nullptr) {
    if (!transport) transport = trusting();
    HttpRequest request;
    request.url = QUrl(backend.origin() + path);
    request.timeout = timeout;
    return QCoro::waitFor(sendHttp(transport, request));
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
  QTcpServer deadProxy;
  ASSERT_TRUE(deadProxy.listen(QHostAddress::LocalHost));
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
  const auto stranger = TestAuthority::create("Some Other CA");
  const HttpResponse response =
      get("/hello", 5s, std::make_shared<HttpTransport>(TlsTrust{{stranger.caCertificate()}}));
  EXPECT_EQ(response.status, 0);
  EXPECT_FALSE(response.errorText.isEmpty());
  EXPECT_TRUE(backend.requests().empty());
}

TEST_F(HttpTransportTest, SilentServerEndsInATimeOut) {
  backend.answer("/silent", CannedAnswer::never());
  const HttpResponse response = get("/silent", 300ms);
  EXPECT_TRUE(response.timedOut);
  EXPECT_FALSE(response.isSuccess());
}

TEST_F(HttpTransportTest, RefusedConnectionIsAFailure) {
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
  const quint16 port = closed.serverPort();
  closed.close();
  HttpRequest request;
  request.url = QUrl(QStringLiteral("https://127.0.0.1:%1/x").arg(port));
  request.timeout = 5s;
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
  auto task = sendHttp(trusting(), request);
  // Cancel once the server has the request.
  while (backend.requests().empty()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  token->cancel("session_expired");
  const HttpResponse response = QCoro::waitFor(std::move(task));
  EXPECT_TRUE(response.cancelled);
  EXPECT_FALSE(response.timedOut);
}

}  // namespace
}  // namespace app

// HTTPS in the Windows build, under wine: the application's transport over Qt's schannel
// backend reaches the demo backend on loopback when the backend's authority is trusted through
// the loopback-only setting (ORVANTA_EXTRA_CA_FILE), and is refused without it or with another
// authority. run_with_backend.sh starts the backend and names it in ORVANTA_TEST_ORIGIN; it
// names a second, unrelated authority in ORVANTA_TEST_STRANGER_CA_FILE.
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <QFile>
#include <QSslCertificate>
#include <QSslSocket>
#include <QUrl>
#include <memory>

#include "app/data/network/http_transport.h"

namespace {

using namespace std::chrono_literals;

QString Env(const char* name) { return qEnvironmentVariable(name); }

QList<QSslCertificate> AuthoritiesIn(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QSslCertificate::fromData(file.readAll(), QSsl::Pem);
}

app::HttpResponse Get(const app::TlsTrust& trust, const QString& path) {
  app::HttpRequest request;
  request.url = QUrl(Env("ORVANTA_TEST_ORIGIN") + path);
  request.timeout = 20s;
  return QCoro::waitFor(app::sendHttp(std::make_shared<app::HttpTransport>(trust), request));
}

class HttpsWin32Test : public ::testing::Test {
 protected:
  void SetUp() override {
    if (Env("ORVANTA_TEST_ORIGIN").isEmpty())
      GTEST_SKIP() << "no backend: run through run_with_backend.sh";
  }
};

TEST_F(HttpsWin32Test, TlsGoesThroughSchannel) {
  EXPECT_EQ(QSslSocket::activeBackend().toStdString(), "schannel")
      << QSslSocket::availableBackends().join(QLatin1Char(' ')).toStdString();
  EXPECT_TRUE(QSslSocket::supportsSsl());
}

TEST_F(HttpsWin32Test, LoopbackAuthorityFromTheSettingGivesTheAnswer) {
  const app::TlsTrust trust = app::TlsTrust::fromEnvironment();
  ASSERT_EQ(trust.extraAuthorities.size(), 1) << "ORVANTA_EXTRA_CA_FILE names no authority";
  const app::HttpResponse response = Get(trust, QStringLiteral("/renew"));
  EXPECT_EQ(response.status, 200) << response.errorText.toStdString();
  EXPECT_EQ(response.body, "The demo has nothing to pay for.\n");
}

// Without the backend's authority the handshake fails: a root outside the Windows store is
// untrusted to schannel, and only the setting lets it through.
TEST_F(HttpsWin32Test, BackendIsRefusedWithoutItsAuthority) {
  const struct {
    const char* name;
    QList<QSslCertificate> authorities;
  } cases[] = {
      {"no extra authority", {}},
      {"another authority", AuthoritiesIn(Env("ORVANTA_TEST_STRANGER_CA_FILE"))},
  };
  ASSERT_EQ(cases[1].authorities.size(), 1) << "ORVANTA_TEST_STRANGER_CA_FILE names none";
  for (const auto& c : cases) {
    const app::HttpResponse response = Get(app::TlsTrust{c.authorities}, QStringLiteral("/renew"));
    EXPECT_FALSE(response.hasAnswer()) << c.name << ": " << response.status;
    EXPECT_FALSE(response.errorText.isEmpty()) << c.name;
    EXPECT_FALSE(response.cancelled || response.timedOut) << c.name;
  }
}

}  // namespace

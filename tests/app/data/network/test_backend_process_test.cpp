// The stand-alone test backend, started as its own process, serves the demo account to the
// real client (the application's own payload key, the authority trusted through the setting).
#include <gtest/gtest.h>
#include <qcoro/qcoronetworkreply.h>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <set>

#include "app/data/models/renew_link.h"
#include "app/data/network/remote_config.h"
#include "app/data/network/repository/app_repository.h"
#include "app/data/network/warp/warp_registrar.h"
#include "app/logic/controllers/account_display.h"
#include "tests/app/data/network/api_fixture.h"

namespace app::test {
namespace {

// Each test gets its own server process, certificate file and client context. The setup order is
// fixed by what each step needs: the server has to be running before its port is known, and the
// context has to exist before trust, addresses and ports can be put into it.
class TestBackendProcessTest : public ::testing::Test {
 protected:
  void SetUp() override { startServer({}); }
  void startServer(const QStringList& options) {
    caFile = dir.path() + "/ca.pem";
    server.setProgram(TEST_BACKEND_SERVER);
    // Port 0 lets the system choose a free port, so parallel runs do not collide; the real one is
    // then read from the server's output. The extra options come after the fixed ones.
    server.setArguments(QStringList{"--port", "0", "--ca-file", caFile} + options);
    server.start();
    ASSERT_TRUE(server.waitForStarted());
    QByteArray out;
    // The line may arrive in pieces, so output is gathered until a line break. The 10 s limit
    // applies to each wait; if the server exits or stays silent, the loop ends and the match below
    // fails with the text it did print.
    while (!out.contains('\n') && server.waitForReadyRead(10000))
      out += server.readAllStandardOutput();
    const auto match = QRegularExpression("listening on https://(127\\.0\\.0\\.1:\\d+)")
                           .match(QString::fromUtf8(out));
    ASSERT_TRUE(match.hasMatch()) << out.toStdString();
    host = match.captured(1);

    storage.start();
    // The variable is set only while the authorities are built and removed right after, so nothing
    // later in this process picks it up.
    qputenv("ORVANTA_EXTRA_CA_FILE", caFile.toUtf8());
    ctx().put(std::make_unique<TrustedAuthorities>());  // read from the setting
    qunsetenv("ORVANTA_EXTRA_CA_FILE");
    // Only the configuration host points at the backend (the built-in API host is a closed
    // loopback port): its "/url" names the API host.
    auto& environment = ctx().get<ApiEnvironment>();
    // Nothing can be reached through these addresses, so API calls work only once
    // getRemoteEndpointBaseUrl has fetched the real host. That is why the tests here start with
    // that call.
    environment.baseUrls = {{"127.0.0.1:9", {}}, {"127.0.0.1:9", {}}, {"127.0.0.1:9", {}}};
    environment.configHost = "https://" + host;
    environment.warpApi = "https://" + host;
    // The recording doubles are registered under their interface types, the types by which the
    // code under test asks for them.
    ctx().put<MainControllerPort>(std::make_unique<RecordingMainController>());
    ctx().put<NavigationPort>(std::make_unique<RecordingNavigation>());
    ctx().put<AppRebuildPort>(std::make_unique<RecordingRebuild>());
  }
  void TearDown() override {
    // Waiting after the kill matters: a QProcess cannot be started again while it is still
    // running, and the update test restarts this one within a single test.
    server.kill();
    server.waitForFinished();
  }
  Context& ctx() { return *storage.ctx; }

  // Declared before the process, so it is destroyed after it, and the directory with the
  // certificate file outlasts the server.
  QTemporaryDir dir;
  QString caFile;
  QProcess server;
  QString host;
  StorageFixture storage;
};

TEST_F(TestBackendProcessTest, ServesTheDemoAccount) {
  RemoteConfig remote(ctx());
  QCoro::waitFor(remote.getRemoteEndpointBaseUrl());
  EXPECT_EQ(QString::fromStdString(ctx().get<ProcessValues>().remoteBase()), host);

  AppRepository repository(ctx());
  // Filled by the success callback. An empty value afterwards means that the callback never ran,
  // which the assertion below reports.
  std::optional<LoginRp> signedIn;
  QCoro::waitFor(repository.login(
      LoginRq{"demo", "demo"}, [] {}, [&](const LoginRp& r) { signedIn = r; },
      [](const BaseModel& r) { FAIL() << r.message.value_or("no message"); }));
  ASSERT_TRUE(signedIn && signedIn->data && signedIn->data->user);
  EXPECT_EQ(signedIn->data->user->username, "demo");
  // Login leaves the token in the process values, and the dashboard fetch that follows is given no
  // credentials of its own.
  EXPECT_EQ(ctx().get<ProcessValues>().token(), "demo-token");

  const LoginRp dashboard = QCoro::waitFor(ctx().get<AppService>().fetchDashboard());
  EXPECT_FALSE(dashboard.error);
  ASSERT_TRUE(dashboard.data && dashboard.data->services);
  EXPECT_FALSE(dashboard.data->services->empty());

  // A wrong password comes back as an ordinary answer with a code, not as an exception.
  const LoginRp refused = QCoro::waitFor(ctx().get<AppService>().login(LoginRq{"demo", "wrong"}));
  EXPECT_EQ(refused.code, 422);

  QCoro::waitFor(remote.provideForceConfig());
  EXPECT_FALSE(ctx().get<ApiSession>().forceConfig.isEmpty());

  WarpRegistrar warp(ctx());
  EXPECT_TRUE(QCoro::waitFor(warp.ensureIdentity()).isValid());
}

// Every screen can be reached with the demo account: the pictures the dashboard links to are
// served, a server leaves the DNS to the user, the account can be renewed from the plans, and
// fast connect has providers with servers marked for them.
TEST_F(TestBackendProcessTest, TheDemoDashboardReachesEveryScreen) {
  RemoteConfig remote(ctx());
  QCoro::waitFor(remote.getRemoteEndpointBaseUrl());
  const LoginRp dashboard = QCoro::waitFor(ctx().get<AppService>().login(LoginRq{"demo", "demo"}));
  ASSERT_TRUE(dashboard.data && dashboard.data->services);
  const Data& data = *dashboard.data;

  // One walk over protocols, countries and servers gathers all three facts, which are checked
  // after it.
  QStringList pictures;
  bool dnsLeftToTheUser = false;
  std::set<std::string> markedProviders;
  for (const Protocols& protocol : *data.services) {
    if (protocol.iconPath) pictures << QString::fromStdString(*protocol.iconPath);
    // value_or gives a temporary vector that the range-for keeps alive, and a missing list counts
    // as an empty one.
    for (const CountryServices& country :
         protocol.countries.value_or(std::vector<CountryServices>{})) {
      if (country.iconPath) pictures << QString::fromStdString(*country.iconPath);
      for (const VpnService& server : country.servers.value_or(std::vector<VpnService>{})) {
        // One matching server anywhere is enough. A missing flag counts as false, so such a server
        // leaves the DNS to the user as well.
        dnsLeftToTheUser |= server.protocolType == ProtocolType::v2ray_protocol &&
                            !server.isReadyToApply.value_or(false);
        if (!server.testIsps || !server.testIsps->isObject()) continue;
        // A named copy keeps the object alive while items() walks it. Only the boolean true counts
        // as a mark; a number 1 would not equal it.
        const Json marks = server.testIsps->value();
        for (const auto& [code, marked] : marks.items())
          if (marked == true) markedProviders.insert(code);
      }
    }
  }
  // An assertion, since the loop below would pass without checking anything on an empty list.
  ASSERT_GE(pictures.size(), 3);
  QNetworkAccessManager network;
  QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
  // This network manager is separate from the application's client and knows nothing of its trust,
  // so the server's certificate is added to a copy of the default settings, used by these requests
  // alone.
  tls.addCaCertificates(QSslCertificate::fromPath(caFile));
  for (const QString& link : pictures) {
    SCOPED_TRACE(link.toStdString());
    EXPECT_TRUE(link.startsWith("https://" + host + "/"));
    QNetworkRequest request{QUrl(link)};
    request.setSslConfiguration(tls);
    std::unique_ptr<QNetworkReply> reply(network.get(request));
    // The body is complete once the reply has finished, so readAll gives the whole picture.
    QCoro::waitFor(qCoro(reply.get()).waitForFinished());
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    const QByteArray svg = reply->readAll();
    EXPECT_TRUE(svg.startsWith("<svg")) << svg.left(80).toStdString();
  }

  EXPECT_TRUE(dnsLeftToTheUser);
  ASSERT_TRUE(data.simIsps && !data.simIsps->empty());
  // Every provider but the last has a server marked for it: the last one's fast connect is
  // refused, naming it.
  for (std::size_t i = 0; i < data.simIsps->size(); ++i) {
    const std::string code = (*data.simIsps)[i].iconCode.value_or("");
    EXPECT_EQ(markedProviders.contains(code), i + 1 < data.simIsps->size()) << code;
  }
  EXPECT_TRUE(isRenewLinkExist(&dashboard));
  EXPECT_TRUE(AccountDisplay::showPlans(&data));
  EXPECT_TRUE(data.plans && data.plans->size() >= 2);
}

TEST_F(TestBackendProcessTest, TheUpdateOfferIsNoneOptionalOrForced) {
  struct Case {
    const char* kind;
    const char* version;
    bool optional;
  };
  // The client reports 2.7.3 each time. "none" answers with that same version, while the two
  // offers share 2.8.0 and differ only in whether they may be declined.
  for (const Case& c : {Case{"none", "2.7.3", true}, Case{"optional", "2.8.0", true},
                        Case{"forced", "2.8.0", false}}) {
    SCOPED_TRACE(c.kind);
    // SetUp has already started a server without options, and it has to be stopped before the same
    // QProcess can start with new ones.
    TearDown();
    startServer({"--update", c.kind});  // and a new client for its new authority
    RemoteConfig remote(ctx());
    QCoro::waitFor(remote.getRemoteEndpointBaseUrl());
    const AppUpdateRp update =
        QCoro::waitFor(ctx().get<AppService>().appUpdate(AppUpdateRq{"WINDOWS", Json("2.7.3")}));
    EXPECT_FALSE(update.error);
    EXPECT_EQ(update.version, std::optional<std::string>(c.version));
    EXPECT_EQ(update.isOptional, c.optional);
  }
}

}  // namespace
}  // namespace app::test

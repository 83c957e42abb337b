// The stand-alone test backend, started as its own process, serves the demo account to the
// real client (the application's own payload key, the authority trusted through the setting).
#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "app/data/network/remote_config.h"
#include "app/data/network/repository/app_repository.h"
#include "app/data/network/warp/warp_registrar.h"
#include "tests/app/data/network/api_fixture.h"

namespace app::test {
namespace {

class TestBackendProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    caFile = dir.path() + "/ca.pem";
    server.setProgram(TEST_BACKEND_SERVER);
    server.setArguments({"--port", "0", "--ca-file", caFile});
    server.start();
    ASSERT_TRUE(server.waitForStarted());
    QByteArray out;
    while (!out.contains('\n') && server.waitForReadyRead(10000))
      out += server.readAllStandardOutput();
    const auto match = QRegularExpression("listening on https://(127\\.0\\.0\\.1:\\d+)")
                           .match(QString::fromUtf8(out));
    ASSERT_TRUE(match.hasMatch()) << out.toStdString();
    host = match.captured(1);

    storage.start();
    qputenv("ORVANTA_EXTRA_CA_FILE", caFile.toUtf8());
    ctx().put(std::make_unique<TrustedAuthorities>());  // read from the setting
    qunsetenv("ORVANTA_EXTRA_CA_FILE");
    // Only the configuration host points at the backend (the built-in API host is a closed
    // loopback port): its "/url" names the API host.
    auto& environment = ctx().get<ApiEnvironment>();
    environment.baseUrls = {{"127.0.0.1:9", {}}, {"127.0.0.1:9", {}}, {"127.0.0.1:9", {}}};
    environment.configHost = "https://" + host;
    environment.warpApi = "https://" + host;
    ctx().put<MainControllerPort>(std::make_unique<RecordingMainController>());
    ctx().put<NavigationPort>(std::make_unique<RecordingNavigation>());
    ctx().put<AppRebuildPort>(std::make_unique<RecordingRebuild>());
  }
  void TearDown() override {
    server.kill();
    server.waitForFinished();
  }
  Context& ctx() { return *storage.ctx; }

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
  std::optional<LoginRp> signedIn;
  QCoro::waitFor(repository.login(
      LoginRq{"demo", "demo"}, [] {}, [&](const LoginRp& r) { signedIn = r; },
      [](const BaseModel& r) { FAIL() << r.message.value_or("no message"); }));
  ASSERT_TRUE(signedIn && signedIn->data && signedIn->data->user);
  EXPECT_EQ(signedIn->data->user->username, "demo");
  EXPECT_EQ(ctx().get<ProcessValues>().token(), "demo-token");

  const LoginRp dashboard = QCoro::waitFor(ctx().get<AppService>().fetchDashboard());
  EXPECT_FALSE(dashboard.error);
  ASSERT_TRUE(dashboard.data && dashboard.data->services);
  EXPECT_FALSE(dashboard.data->services->empty());

  const LoginRp refused = QCoro::waitFor(ctx().get<AppService>().login(LoginRq{"demo", "wrong"}));
  EXPECT_EQ(refused.code, 422);

  QCoro::waitFor(remote.provideForceConfig());
  EXPECT_FALSE(ctx().get<ApiSession>().forceConfig.isEmpty());

  WarpRegistrar warp(ctx());
  EXPECT_TRUE(QCoro::waitFor(warp.ensureIdentity()).isValid());
}

}  // namespace
}  // namespace app::test

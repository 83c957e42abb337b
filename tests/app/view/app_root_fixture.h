// The whole root view on a real Context: the shell services, the controllers, virtual time, a
// loopback backend that answers nothing useful, and the shipped language tables.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <functional>
#include <memory>

#include "app/core/config/api_environment.h"
#include "app/core/config/net_timing.h"
#include "app/data/network/api_session.h"
#include "app/logic/tunnel_bridge/channel_messenger.h"
#include "app/view/app_root.h"
#include "app/view/l10n/translations.h"
#include "app/view/screens/home/home_screen_flags.h"
#include "app/view/shell/shell_services.h"
#include "app/view/start/app_binding.h"
#include "messaging/message_bridge.h"
#include "tests/app/data/storage/storage_fixture.h"
#include "tests/app/view/fake_desktop.h"
#include "tests/fixtures/test_backend/test_backend.h"
#include "tests/support/test_paths.h"
#include "tests/support/virtual_time.h"

namespace app::test {

class AppRootFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    storage.start();
    installFakeDesktop(ctx(), desktop);
    installShellServices(ctx());
    // The real screens on the routes look their controllers up; the tunnel channel has no peer
    // here. Screens that poll take the application's scheduler, on virtual time here.
    ctx().get<ChannelMessenger>().messenger = &bridge.app();
    test_support::installVirtualTime(ctx());
    AppBinding::initControllers(ctx());
    ASSERT_NE(backend.start(), 0);
    auto& env = ctx().get<ApiEnvironment>();
    env.configHost = backend.origin();
    env.baseUrls = {
        {backend.hostAndPort(), {}}, {backend.hostAndPort(), {}}, {backend.hostAndPort(), {}}};
    ctx().get<TrustedAuthorities>().trust.extraAuthorities = {backend.authority().caCertificate()};
    ctx().get<NetTiming>().downloadRetries = 0;
    // The home screen's update check counts as done: no request may outlive a test.
    ctx().get<HomeScreenFlags>().updateCheckStarted = true;
    ctx().get<Translations>().setAssetsFolder(test_support::sourcePath("app"));
  }
  void TearDown() override {
    // The downloads hold the Context: let them end first.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ctx().get<ConfigDownloads>().running == 0; }, 20000));
    root.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  Context& ctx() { return *storage.ctx; }

  // Outlives the Context, whose controllers listen on it.
  messaging::MessageBridge bridge{[](std::function<void()> task) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(task), Qt::QueuedConnection);
  }};
  StorageFixture storage;
  DesktopRecord desktop;
  testing::TestBackend backend;
  std::unique_ptr<App> root;
};

}  // namespace app::test

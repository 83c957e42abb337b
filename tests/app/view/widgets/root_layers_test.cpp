// The root view puts the kit's layers over its routes and attaches the real toasts, loading
// overlay, dialogs and sheets to the shell's services.
#include <gtest/gtest.h>

#include <QTest>

#include "app/core/config/api_environment.h"
#include "app/core/config/net_timing.h"
#include "app/data/network/api_session.h"
#include "app/view/app_root.h"
#include "app/view/l10n/translations.h"
#include "app/view/shell/shell_services.h"
#include "app/view/widgets/loading_overlay.h"
#include "app/view/widgets/overlay_host.h"
#include "app/view/widgets/toast_host.h"
#include "tests/app/data/storage/storage_fixture.h"
#include "tests/app/view/fake_desktop.h"
#include "tests/fixtures/test_backend/test_backend.h"
#include "tests/support/test_paths.h"
#include "tests/support/virtual_time.h"

namespace app {
namespace {

// Builds the whole root widget over a context that has storage, a recorded desktop, a virtual
// clock and a local backend, then checks the order of its layers and what the services put on
// them. SetUp has to prepare the context first, since the root is constructed from it. TearDown
// lets running downloads end before it destroys the root and then the objects waiting for
// deletion.
class RootLayers : public ::testing::Test {
 protected:
  void SetUp() override {
    storage.start();
    test::installFakeDesktop(ctx(), desktop);
    installShellServices(ctx());
    test_support::installVirtualTime(ctx());
    // The origin and the certificate authority below are read from the started backend; a failed
    // start ends SetUp here and the test body does not run.
    ASSERT_NE(backend.start(), 0);
    ctx().get<ApiEnvironment>().configHost = backend.origin();
    ctx().get<TrustedAuthorities>().trust.extraAuthorities = {backend.authority().caCertificate()};
    ctx().get<NetTiming>().downloadRetries = 0;
    ctx().get<Translations>().setAssetsFolder(test_support::sourcePath("app"));
    ctx().get<Translations>().load("en", "en");
  }
  void TearDown() override {
    // EXPECT and not ASSERT, so that the root is still destroyed when the downloads have not ended
    // within 20 seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ctx().get<ConfigDownloads>().running == 0; }, 20000));
    root.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  Context& ctx() { return *storage.ctx; }

  test::StorageFixture storage;
  test::DesktopRecord desktop;
  testing::TestBackend backend;
  std::unique_ptr<App> root;
};

TEST_F(RootLayers, OverlaysAreLayersOfTheRootAboveTheRoutes) {
  root = std::make_unique<App>(ctx(), nullptr);
  root->resize(400, 760);
  root->show();
  OverlayHost& host = root->overlays();
  // Qt keeps child widgets in stacking order, the lowest first, so a smaller index here means a
  // layer further down.
  const auto children = root->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
  const auto at = [&](QWidget* w) { return children.indexOf(w); };
  // Stacking order: routes, route overlays, loading, toasts.
  EXPECT_LT(at(&root->screens()), at(&host.routeLayer()));
  EXPECT_LT(at(&host.routeLayer()), at(&host.loading()));
  EXPECT_LT(at(&host.loading()), at(&host.toasts()));

  ctx().get<Feedback>().showError(std::string("boom"));
  ctx().get<Feedback>().showLoading();
  ctx().get<Dialogs>().showConfirmationDialog("sure?", "yes", [](DialogHandle&) {});
  ASSERT_EQ(host.toasts().toasts().size(), 1u);
  EXPECT_TRUE(host.loading().isShown());
  ASSERT_EQ(host.routes().size(), 1u);
  for (QWidget* w :
       {static_cast<QWidget*>(host.toasts().toasts().front()),
        static_cast<QWidget*>(&host.loading()), static_cast<QWidget*>(host.routes().front())}) {
    // Each layer is a child widget drawn inside the root, not a top-level window of its own.
    EXPECT_FALSE(w->isWindow());
    EXPECT_EQ(w->window(), root.get());
  }
  EXPECT_EQ(host.loading().geometry(), root->rect());
  // The layers have to follow a resize: both are compared with the new rect, with no event loop
  // run in between.
  root->resize(360, 690);
  EXPECT_EQ(host.loading().geometry(), root->rect());
  EXPECT_EQ(host.routes().front()->geometry(), root->rect());
  ctx().get<Feedback>().dismissLoading();

  // Once the root has gone the services drop again, without a crash.
  root.reset();
  ctx().get<Feedback>().showError(std::string("after"));
  ctx().get<Dialogs>().showRetryBottomSheet([] {});
}

}  // namespace
}  // namespace app

// The settings controller with the Windows program's real tunnel channel (its hotspot scripted)
// over the messenger, and recording dialogs and shell.
#include "app/logic/settings/settings_controller.h"

#include <gtest/gtest.h>

#include "app/core/utils/detached_task.h"
#include "app/data/storage/shared_store.h"
#include "tests/app/logic/controllers/controller_fixture.h"
#include "tests/support/controllers_access.h"

namespace app {
namespace {

using namespace std::chrono_literals;

// Each method appends one tagged string to the same list, so the order across different methods
// can be compared in one go. The two coroutines record before they return and do not suspend.
struct RecordingLanguageShell : LanguageShellPort {
  QCoro::Task<> setLocale(std::string code) override {
    calls.push_back("locale:" + code);
    co_return;
  }
  QCoro::Task<> setNavigationLocale(std::string code) override {
    calls.push_back("navigation:" + code);
    co_return;
  }
  void toggleFonts(const std::string& code) override { calls.push_back("fonts:" + code); }
  void rebuildTray() override { calls.push_back("tray"); }
  std::vector<std::string> calls;
};

class Settings : public test::ControllerFixture {
 protected:
  // The context takes ownership of the recorder; shell is only a borrowed pointer to it. It is put
  // there before a test first asks for the controller.
  Settings() {
    shell = &static_cast<RecordingLanguageShell&>(
        ctx().put<LanguageShellPort>(std::make_unique<RecordingLanguageShell>()));
  }
  SettingsController& settings() { return ctx().get<SettingsController>(); }
  // Waits until the query has left INITIAL, whether it succeeded or failed. A test that queries
  // more than once must set the status back to INITIAL first, or this returns on the old result.
  void settleQuery() {
    ASSERT_TRUE(test::runUntil([&] {
      // The workers finish before the drain, so that answers they have posted are delivered in the
      // same turn. Without a peer only the drain is left.
      if (peer) peer->channel->WaitForWorkers(10s);
      drain();
      return settings().shareVpnStatus != ReqStatus::INITIAL;
    }));
  }
  RecordingLanguageShell* shell = nullptr;
  std::optional<test::TunnelPeer> peer;
};

TEST_F(Settings, LanguageGoesThroughTheShellInOrder) {
  int changes = 0;
  QObject::connect(&settings(), &SettingsController::changed, [&] { ++changes; });
  startDetached(settings().updateLanguage("fa"));
  drain();
  EXPECT_EQ(store().getLanguage(), "fa");
  EXPECT_EQ(shell->calls,
            (std::vector<std::string>{"locale:fa", "navigation:fa", "fonts:fa", "tray"}));
  // Four shell calls, but listeners are told of the change once.
  EXPECT_EQ(changes, 1);
}

TEST_F(Settings, ShareVpnTexts) {
  peer.emplace(bridge.host());
  // Sharing off, then on while disconnected.
  startDetached(settings().loadShareVpnIp());
  EXPECT_FALSE(settings().shareVpnStatusText);
  store().setShareVpnKey("1");
  startDetached(settings().loadShareVpnIp());
  // Read without a drain: while disconnected the text is set before the coroutine first waits, and
  // no query is needed.
  EXPECT_EQ(settings().shareVpnStatusText, "t:NoConnectionFoundPleaseConnect");

  arrange(ctx()).vpnStatus() = ReqStatus::SUCCESS;
  // Statuses 0 and 1 share the starting text; 2 is active and 3 failed.
  const std::pair<int, const char*> cases[] = {{0, "t:hotspotShareStartingTxt"},
                                               {1, "t:hotspotShareStartingTxt"},
                                               {2, "t:hotspotShareActiveTxt"},
                                               {3, "t:hotspotShareFailedTxt"}};
  for (const auto& [status, text] : cases) {
    SCOPED_TRACE(status);
    settings().shareVpnStatus = ReqStatus::INITIAL;
    peer->engines.hotspot.status = status;
    startDetached(settings().loadShareVpnIp());
    settleQuery();
    // This is the outcome of the query, not of the hotspot: status 3 also ends in SUCCESS, with
    // the failed text.
    EXPECT_EQ(settings().shareVpnStatus, ReqStatus::SUCCESS);
    EXPECT_EQ(settings().shareVpnStatusText, text);
    EXPECT_EQ(settings().hotspotSsid, "OrvantaNet");
  }
  arrange(ctx()).vpnStatus() = ReqStatus::INITIAL;
}

TEST_F(Settings, ShareVpnQueryError) {
  // No Windows program answers on the messenger.
  store().setShareVpnKey("1");
  arrange(ctx()).vpnStatus() = ReqStatus::SUCCESS;
  startDetached(settings().loadShareVpnIp());
  settleQuery();
  // An unanswered call ends in FAILED and leaves the text empty.
  EXPECT_EQ(settings().shareVpnStatus, ReqStatus::FAILED);
  EXPECT_FALSE(settings().shareVpnStatusText);
  arrange(ctx()).vpnStatus() = ReqStatus::INITIAL;
}

TEST_F(Settings, AdapterModeConfirmAndCancel) {
  // Disconnected: stored at once.
  settings().updateInterfaceAdapterMode(InterfaceAdapterMode::PROXY);
  EXPECT_EQ(store().getInterfaceAdapter(), InterfaceAdapterMode::PROXY);
  EXPECT_TRUE(ui.dialogs.empty());

  // A connection still being made is enough to require the confirmation.
  arrange(ctx()).vpnStatus() = ReqStatus::LOADING;
  settings().updateInterfaceAdapterMode(InterfaceAdapterMode::TUNNEL);
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0]->text, "t:changeVpnMessage");
  // Cancelled: nothing changes.
  EXPECT_EQ(store().getInterfaceAdapter(), InterfaceAdapterMode::PROXY);

  settings().updateInterfaceAdapterMode(InterfaceAdapterMode::TUNNEL);
  ASSERT_EQ(ui.dialogs.size(), 2u);
  ui.dialogs[1]->confirm();
  // Lets the work started by confirm() finish before the store is read.
  drain();
  EXPECT_EQ(store().getInterfaceAdapter(), InterfaceAdapterMode::TUNNEL);
  EXPECT_TRUE(ui.dialogs[1]->closed);
  // Confirming closes its own dialog only.
  EXPECT_FALSE(ui.dialogs[0]->closed);
}

}  // namespace
}  // namespace app

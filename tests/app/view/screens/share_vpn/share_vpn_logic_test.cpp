// The share screen's status poll on virtual time with a scripted application lifecycle, against
// the real settings controller and the Windows program's tunnel channel (hotspot scripted), and
// the edit dialog's submit rule.
#include <gtest/gtest.h>

#include "app/core/context.h"
#include "app/data/storage/shared_store.h"
#include "app/logic/settings/settings_controller.h"
#include "app/view/screens/share_vpn/hotspot_input.h"
#include "app/view/screens/share_vpn/share_vpn_polling.h"
#include "tests/app/logic/controllers/controller_fixture.h"
#include "tests/support/controllers_access.h"

namespace app {
namespace {

using namespace std::chrono_literals;

TEST(HotspotSubmit, Table) {
  const auto times = [](int n, const std::string& letter) {
    std::string s;
    for (int i = 0; i < n; ++i) s += letter;
    return s;
  };
  const std::string alef = "\xD8\xA7";     // a Persian/Arabic letter: two bytes
  const std::string han = "\xE5\x90\x8D";  // a Chinese character: three bytes
  using R = HotspotRefusal;
  struct Case {
    const char* why;
    std::string name, password;
    std::variant<std::string, R> outcome;  // the name sent, or why it is refused
  };
  const Case cases[] = {
      {"plain", "MyNet", "12345678", "MyNet"},
      {"name trimmed", "  My Net \t", "12345678", "My Net"},
      {"blank name", "   ", "12345678", R::kNameEmpty},
      {"empty name", "", "12345678", R::kNameEmpty},
      {"7 characters", "MyNet", "1234567", R::kPasswordLength},
      {"63 characters", "MyNet", std::string(63, 'p'), "MyNet"},
      {"64 characters", "MyNet", std::string(64, 'p'), R::kPasswordLength},
      {"password kept as typed", "MyNet", "  pass word  ", "MyNet"},
      // Eight characters the user counts, one of them Persian: refused for its letters, not its
      // length.
      {"non-ASCII password", "MyNet", "1234567" + alef, R::kPasswordLetters},
      {"short non-ASCII password", "MyNet", alef + alef, R::kPasswordLetters},
      {"control character", "MyNet", "1234\t5678", R::kPasswordLetters},
      {"32 bytes of name", std::string(32, 'n'), "12345678", std::string(32, 'n')},
      {"33 bytes of name", std::string(33, 'n'), "12345678", R::kNameTooLong},
      {"16 two-byte letters", times(16, alef), "12345678", times(16, alef)},
      {"17 two-byte letters", times(17, alef), "12345678", R::kNameTooLong},
      {"10 Chinese characters", times(10, han), "12345678", times(10, han)},
      {"11 Chinese characters", times(11, han), "12345678", R::kNameTooLong},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const auto checked = checkHotspotInput(c.name, c.password);
    if (const auto* refusal = std::get_if<R>(&c.outcome)) {
      ASSERT_TRUE(std::holds_alternative<R>(checked));
      EXPECT_EQ(std::get<R>(checked), *refusal);
      continue;
    }
    ASSERT_TRUE(std::holds_alternative<HotspotCredentials>(checked));
    EXPECT_EQ(std::get<HotspotCredentials>(checked).name, std::get<std::string>(c.outcome));
    EXPECT_EQ(std::get<HotspotCredentials>(checked).password, c.password);
  }
}

// Queries that take 5 s of virtual time: the poll must not start another meanwhile.
TEST(SharePolling, SkipsTicksWhileAQueryIsOnItsWay) {
  test_support::VirtualTime time;
  AppLifecycle lifecycle;
  std::vector<std::chrono::milliseconds> started, ended;
  auto slowQuery = [&]() -> QCoro::Task<> {
    started.push_back(time.elapsed());
    co_await time.sleep(5s);
    ended.push_back(time.elapsed());
  };
  ShareVpnPolling polling(time, lifecycle, slowQuery);
  polling.start();
  time.advance(12s);
  // Ticks at 2 s (runs to 7 s), 4 and 6 s skipped, 8 s (runs to 13 s), 10 and 12 s skipped.
  EXPECT_EQ(started, (std::vector<std::chrono::milliseconds>{2s, 8s}));
  EXPECT_EQ(ended, (std::vector<std::chrono::milliseconds>{7s}));
  EXPECT_TRUE(polling.queryInFlight());
  polling.stop();
  time.advance(20s);
  EXPECT_EQ(started.size(), 2u);
  EXPECT_FALSE(polling.queryInFlight());
}

class SharePollingWithController : public test::WithTunnelPeer<test::ControllerFixture> {
 protected:
  SharePollingWithController() {
    store().setShareVpnKey("1");
    arrange(ctx()).vpnStatus() = ReqStatus::SUCCESS;
    peer.engines.hotspot.status = 2;
  }
  ~SharePollingWithController() override { arrange(ctx()).vpnStatus() = ReqStatus::INITIAL; }
  SettingsController& settings() { return ctx().get<SettingsController>(); }
  int queries() { return calls("getHotspotStatus"); }
};

TEST_F(SharePollingWithController, PollsOnlyWhileShownAndResumed) {
  auto& lifecycle = ctx().get<AppLifecycle>();
  ShareVpnPolling polling(*time, lifecycle, [&] { return settings().loadShareVpnIp(); });
  polling.start();
  // Opening does not query; the first poll is 2 s later.
  advance(1999ms);
  EXPECT_EQ(queries(), 0);
  advance(1ms);
  EXPECT_EQ(queries(), 1);
  EXPECT_EQ(settings().shareVpnStatusText, "t:hotspotShareActiveTxt");
  EXPECT_EQ(settings().hotspotSsid, "OrvantaNet");
  // Each answer arrives before the next tick.
  advance(2s);
  advance(2s);
  EXPECT_EQ(queries(), 3);

  // In the background: no polls, however long.
  lifecycle.announce(AppLifecycleState::inactive);
  EXPECT_FALSE(polling.isResumed());
  EXPECT_FALSE(polling.isRunning());
  advance(30s);
  EXPECT_EQ(queries(), 3);
  lifecycle.announce(AppLifecycleState::paused);
  advance(30s);
  EXPECT_EQ(queries(), 3);

  // Back: a fresh timer, its first poll 2 s later.
  lifecycle.announce(AppLifecycleState::resumed);
  EXPECT_TRUE(polling.isRunning());
  advance(1999ms);
  EXPECT_EQ(queries(), 3);
  advance(1ms);
  EXPECT_EQ(queries(), 4);

  // Status 3 reaches the text at the next poll.
  peer.engines.hotspot.status = 3;
  advance(2s);
  EXPECT_EQ(settings().shareVpnStatusText, "t:hotspotShareFailedTxt");

  // The screen went away: nothing more, and a later lifecycle change does not restart it.
  polling.stop();
  EXPECT_FALSE(polling.isRunning());
  lifecycle.announce(AppLifecycleState::resumed);
  advance(30s);
  EXPECT_EQ(queries(), 5);
}

TEST_F(SharePollingWithController, DisconnectedPollsAskNothing) {
  arrange(ctx()).vpnStatus() = ReqStatus::INITIAL;
  ShareVpnPolling polling(*time, ctx().get<AppLifecycle>(),
                          [&] { return settings().loadShareVpnIp(); });
  polling.start();
  advance(6s);
  EXPECT_EQ(queries(), 0);
  EXPECT_EQ(settings().shareVpnStatusText, "t:NoConnectionFoundPleaseConnect");
  EXPECT_EQ(settings().shareVpnStatus, ReqStatus::INITIAL);
}

}  // namespace
}  // namespace app

// The server list's rules: delay badges and classes, the fastest-connection tile, tag labels,
// and the selection rule against the real connection controller and the Windows program's real
// tunnel channel.
#include "app/view/screens/servers/server_rules.h"

#include <gtest/gtest.h>

#include "app/core/utils/detached_task.h"
#include "app/data/storage/shared_store.h"
#include "app/data/storage/shared_store_models.h"
#include "tests/app/view/screens/servers/controller_screens_fixture.h"
#include "tests/support/controllers_access.h"

namespace app {
namespace {

using namespace std::chrono_literals;

// Checks the rules behind the server list: delay badges, the fastest tile, tag labels, open
// groups, and what a tap on a server or protocol does. The first tests pass plain values to
// functions. The SelectionRule tests run the connection controller over a scripted engine, whose
// connect can be held at a gate so that a tap lands while connecting. The cases of their table
// share one controller, so each case first goes back to idle.
TEST(DelayBadges, ClassesAndSpecialValues) {
  // The rows stand on both sides of each limit: 199 is fast and 200 good, 599 good and 600 notbad,
  // 1499 notbad and 1500 weak. The values -2, -1 and 0 are states, not measurements, and only 0,
  // the spinner, ignores a tap.
  const struct {
    int delay;
    DelayBadge badge;
    const char* picture;  // for a measured delay
    bool tapMeasures;
  } cases[] = {
      {-2, DelayBadge::ping, "", true},
      {-1, DelayBadge::refresh, "", true},
      {0, DelayBadge::spinner, "", false},
      {1, DelayBadge::delay, "assets/images/fast_stat.svg", true},
      {199, DelayBadge::delay, "assets/images/fast_stat.svg", true},
      {200, DelayBadge::delay, "assets/images/good_stat.svg", true},
      {599, DelayBadge::delay, "assets/images/good_stat.svg", true},
      {600, DelayBadge::delay, "assets/images/notbad_stat.svg", true},
      {1499, DelayBadge::delay, "assets/images/notbad_stat.svg", true},
      {1500, DelayBadge::delay, "assets/images/weak_stat.svg", true},
      {5000, DelayBadge::delay, "assets/images/weak_stat.svg", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.delay);
    EXPECT_EQ(delayBadgeFor(c.delay), c.badge);
    EXPECT_EQ(badgeTapMeasures(c.delay), c.tapMeasures);
    // The other badges have no class picture, so their empty table entries are not compared.
    if (c.badge == DelayBadge::delay) {
      EXPECT_EQ(delayClassPicture(c.delay), c.picture);
    }
  }
}

VpnService server(const char* id, ProtocolType type) {
  VpnService s;
  s.id = id;
  s.protocolType = type;
  return s;
}

TEST(FastestTile, OnlyForASelectedV2rayServerAndAUserWithAName) {
  // The first row is the only one that shows the tile; each other row changes either the user name
  // or the selected server, so each condition is seen to hide it by itself.
  const struct {
    const char* name;
    std::optional<VpnService> selected;
    bool usernameEmpty;
    bool shown;
  } cases[] = {
      {"v2ray", server("a", ProtocolType::v2ray_protocol), false, true},
      {"v2rayNoUserName", server("a", ProtocolType::v2ray_protocol), true, false},
      {"amnezia", server("a", ProtocolType::amneziawg_protocol), false, false},
      {"openvpn", server("a", ProtocolType::openvpn_protocol), false, false},
      {"unknown", server("a", ProtocolType::unknown), false, false},
      {"none", std::nullopt, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(showsFastestTile(c.selected, c.usernameEmpty), c.shown);
  }
  EXPECT_TRUE(hasDelayBadge(server("a", ProtocolType::v2ray_protocol)));
  EXPECT_FALSE(hasDelayBadge(server("a", ProtocolType::amneziawg_protocol)));
  EXPECT_FALSE(hasDelayBadge(server("a", ProtocolType::openvpn_protocol)));
}

TEST(TagLabels, LanguageThenEnglish) {
  const Json tag = {{"translations", {{"en", "Gaming"}, {"fa", "بازی"}}}};
  EXPECT_EQ(tagLabel(tag, "fa"), "بازی");
  EXPECT_EQ(tagLabel(tag, "en"), "Gaming");
  // There is no "tr" entry, so the English one is used; the next line has neither and gives no
  // label.
  EXPECT_EQ(tagLabel(tag, "tr"), "Gaming");
  EXPECT_EQ(tagLabel(Json{{"translations", {{"fa", "x"}}}}, "tr"), std::nullopt);
  EXPECT_EQ(tagLabel(Json{{"label", "x"}}, "en"), std::nullopt);
  EXPECT_EQ(tagLabel(Json("text"), "en"), std::nullopt);
  // A label that is a number is not turned into text: it counts as missing.
  EXPECT_EQ(tagLabel(Json{{"translations", {{"en", 5}}}}, "en"), std::nullopt);
}

TEST(CountryGroups, OpenWhenHoldingTheSelectedServer) {
  CountryServices group;
  // The group's server list is not set at all here, which must read as holding no server.
  EXPECT_FALSE(groupIsSelected(group, server("a", ProtocolType::v2ray_protocol)));
  group.servers = std::vector<VpnService>{server("a", ProtocolType::v2ray_protocol),
                                          server("b", ProtocolType::v2ray_protocol)};
  EXPECT_TRUE(groupIsSelected(group, server("b", ProtocolType::v2ray_protocol)));
  EXPECT_FALSE(groupIsSelected(group, server("c", ProtocolType::v2ray_protocol)));
  EXPECT_FALSE(groupIsSelected(group, std::nullopt));
  // A selected server without an id matches no group.
  VpnService noId;
  EXPECT_FALSE(groupIsSelected(group, noId));
}

// The selection rule: a tap on a row, by the connection state and the row.
class SelectionRule : public test::ControllerScreensFixture {
 protected:
  // applyDashboard selects its first server, so each test starts on de-1. The hook then makes the
  // engine's connects wait while the gate is closed.
  SelectionRule() {
    applyDashboard({xrayServer("de-1", "de1.example"), xrayServer("nl-1", "nl1.example")});
    peer.engines.xray.during_connect = [this] { connectHeld.Pass(); };
  }
  // Runs before the base fixture's destructor, which waits for the controller to settle, so a
  // connect still held at the gate can end first.
  ~SelectionRule() override { connectHeld.Open(); }

  // Both flags start as true, so that reading "0" after a tap shows that the tap cleared them.
  void setFlags() {
    store().setIsCurrentConfigFastest(true);
    store().setIsCurrentConfigBalancerFastest(true);
  }
  // Opens the gate first, or the connect would stay held. It then waits for the address lookup and
  // the ping that follow a connect, so that they are over before the tap.
  void connect() {
    connectHeld.Open();
    startDetached(connection().toggleVpn({.isFastServerFirstTime = true}));
    settle();
    ASSERT_EQ(connection().vpnStatus(), ReqStatus::SUCCESS);
    ASSERT_TRUE(test::runUntil([&] {
      return !connectedInfo().isFetchingPublicIp() && !connectedInfo().isPingingConnectedServer();
    }));
  }
  // Needs a closed gate. Arrivals add up over the cases, so the count is read before the toggle:
  // after 2 earlier arrivals it waits for the third. The status is then LOADING, with the engine
  // held inside its connect.
  void startConnecting() {
    const int arrived = connectHeld.arrived();
    startDetached(connection().toggleVpn({.isFastServerFirstTime = true}));
    drain();
    ASSERT_TRUE(connectHeld.WaitForArrivals(arrived + 1));
    ASSERT_EQ(connection().vpnStatus(), ReqStatus::LOADING);
  }
  // Cuts the host out of each envelope the engine received: "hostName":"de1.example" gives
  // de1.example. The engine's mutex is held while its list is read.
  std::vector<std::string> hosts() {
    const std::string key = R"("hostName":")";
    std::lock_guard lock(peer.engines.xray.mutex);
    std::vector<std::string> out;
    for (const auto& e : peer.engines.xray.envelopes) {
      const auto at = e.find(key) + key.size();
      out.push_back(e.substr(at, e.find('"', at) - at));
    }
    return out;
  }

  test_support::Gate connectHeld;
};

enum class Before { idle, connected, connecting };

TEST_F(SelectionRule, Table) {
  // Tapping the selected server never reconnects, so its host list has at most the connect made
  // before the tap. Tapping another one while connected or connecting adds a second host and ends
  // fast mode; when idle it only changes the selection.
  const struct {
    const char* name;
    Before before;
    const char* tapped;
    const char* selectedAfter;
    bool stored;                     // the tapped server was stored as the selection
    bool fastModeAfter;              // isFastConnectMode after the tap
    std::vector<std::string> hosts;  // every connect the engine saw, in order
    ReqStatus statusAfter;
  } cases[] = {
      {"SameIdle", Before::idle, "de-1", "de-1", false, true, {}, ReqStatus::INITIAL},
      {"SameConnected",
       Before::connected,
       "de-1",
       "de-1",
       false,
       true,
       {"de1.example"},
       ReqStatus::SUCCESS},
      {"SameConnecting",
       Before::connecting,
       "de-1",
       "de-1",
       false,
       true,
       {"de1.example"},
       ReqStatus::SUCCESS},
      {"OtherIdle", Before::idle, "nl-1", "nl-1", true, true, {}, ReqStatus::INITIAL},
      {"OtherConnected",
       Before::connected,
       "nl-1",
       "nl-1",
       true,
       false,
       {"de1.example", "nl1.example"},
       ReqStatus::SUCCESS},
      // The connect under way finishes with the old server, then the tunnel is remade.
      {"OtherConnecting",
       Before::connecting,
       "nl-1",
       "nl-1",
       true,
       false,
       {"de1.example", "nl1.example"},
       ReqStatus::SUCCESS},
  };
  int announcements = 0;
  // Declared after the counter, so it is destroyed first and ends the connection before the
  // counter that the lambda refers to is gone.
  QObject receiver;
  QObject::connect(&selection(), &ServerSelectionController::selectionChanged, &receiver,
                   [&] { ++announcements; });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Back to idle on de-1.
    if (connection().vpnStatus() != ReqStatus::INITIAL) {
      // A case that ended connected leaves its tunnel up, and toggling again takes it down. The
      // gate is opened so that nothing stays held meanwhile.
      connectHeld.Open();
      startDetached(connection().toggleVpn());
      settle();
      advance(2s);
    }
    ASSERT_EQ(connection().vpnStatus(), ReqStatus::INITIAL);
    selection().setVpnService(xrayServer("de-1", "de1.example"));
    {
      // Cleared after the disconnect, so that hosts() lists only the connects of this case.
      std::lock_guard lock(peer.engines.xray.mutex);
      peer.engines.xray.envelopes.clear();
    }
    connectHeld.Close();
    if (c.before == Before::connected) connect();
    if (c.before == Before::connecting) startConnecting();
    // Set after the connect, so that a false value later comes from the tap.
    arrange(ctx()).isFastConnectMode() = true;
    setFlags();
    // With the stored key removed, a stored server found after the tap was written by the tap.
    store().remove("selectedVpnService");
    ui.events.clear();
    const int announcedBefore = announcements;

    selectServer(ctx(), xrayServer(c.tapped, std::string(c.tapped) == "de-1" ? "de1.example"
                                                                             : "nl1.example"));
    EXPECT_EQ(ui.events, std::vector<std::string>{"back"});
    // Tapping the server that is already selected must announce too.
    EXPECT_GT(announcements, announcedBefore);
    EXPECT_EQ(store().getIsCurrentConfigFastest(), "0");
    EXPECT_EQ(store().getIsCurrentConfigBalancerFastest(), "0");
    EXPECT_EQ(selection().selectedVpnService()->id, c.selectedAfter);
    EXPECT_EQ(getSelectedVpnService(ctx()).has_value(), c.stored);
    EXPECT_EQ(connection().isFastConnectMode(), c.fastModeAfter);

    // In the connecting cases the checks above ran with the connect still held. Now it finishes
    // with de1.example, and for OtherConnecting the connect to nl1.example follows.
    connectHeld.Open();
    settle();
    advance(1s);
    advance(1s);
    EXPECT_EQ(hosts(), c.hosts);
    EXPECT_EQ(connection().vpnStatus(), c.statusAfter);
  }
}

TEST_F(SelectionRule, ProtocolTileClearsTheFlagsSelectsAndGoesBack) {
  // The only country of this group has no server list, so there is no first server to select.
  Protocols empty;
  empty.id = "g2";
  CountryServices noServers;
  empty.countries = std::vector<CountryServices>{noServers};
  setFlags();
  selectProtocol(ctx(), std::make_shared<const Protocols>(empty));
  EXPECT_EQ(store().getIsCurrentConfigFastest(), "0");
  EXPECT_EQ(store().getIsCurrentConfigBalancerFastest(), "0");
  EXPECT_EQ(selection().selectedProtocol()->id, "g2");
  // Its first group has no servers: the selected server stays.
  EXPECT_EQ(selection().selectedVpnService()->id, "de-1");
  EXPECT_EQ(ui.events, std::vector<std::string>{"back"});
}

}  // namespace
}  // namespace app

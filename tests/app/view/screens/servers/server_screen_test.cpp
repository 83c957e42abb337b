// The server list and the protocol tiles on the offscreen platform, over the real connection
// controller and the Windows program's real tunnel channel.
#include "app/view/screens/servers/server_screen.h"

#include <gtest/gtest.h>

#include <QAbstractAnimation>
#include <QLabel>
#include <atomic>

#include "app/data/models/dashboard_values.h"
#include "app/view/screens/servers/server_group_list.h"
#include "app/view/screens/servers/server_rules.h"
#include "tests/app/view/screens/servers/screen_widgets_fixture.h"
#include "tests/support/main_controller_access.h"

namespace app {
namespace {

using namespace std::chrono_literals;

class ServerList : public test::ScreenWidgets {
 protected:
  // Germany (selected, open) with six v2ray servers and an AmneziaWG one; Netherlands closed.
  void applyGroups() {
    std::vector<VpnService> de;
    for (int i = 0; i < 6; ++i) {
      VpnService s = xrayServer("de-" + std::to_string(i), "de" + std::to_string(i) + ".example");
      s.name = "Frankfurt " + std::to_string(i + 1);
      de.push_back(s);
    }
    de[0].statusColor = "#4CAF50";
    de[1].tags = Json::array({Json{{"translations", {{"en", "Gaming"}, {"fa", "بازی"}}}},
                              Json{{"translations", {{"en", "Streaming"}}}}});
    VpnService awg = awgServer();
    awg.name = "Amsterdam WG";
    de.push_back(awg);
    Protocols group = applyDashboard(de);
    CountryServices nl;
    nl.countryNameTranslations = Json{{"en", "Netherlands"}, {"fa", "هلند"}};
    nl.servers = std::vector<VpnService>{xrayServer("nl-1", "nl1.example")};
    CountryServices other;  // no translations: "Other", no servers
    group.countries->push_back(nl);
    group.countries->push_back(other);
    arrange(controller()).selectedProtocol() = group;
    arrange(controller()).dashboard()->data->services = std::vector<Protocols>{group};
  }
  DelayBadgeView* badgeOf(const std::string& id) {
    auto* row = shown->findChild<ServerRow*>(QString::fromStdString("serverRow_" + id));
    return row ? row->badge() : nullptr;
  }
};

TEST_F(ServerList, GroupsBadgesTagsAndDots) {
  applyGroups();
  const int values[] = {-2, 0, -1, 120, 700, 1600};
  for (int i = 1; i < 6; ++i)
    arrange(controller()).servicePings()["de-" + std::to_string(i)] = values[i];
  auto* screen = show(new ServerScreen(ctx()));
  auto* groups = screen->groups();
  ASSERT_EQ(groups->groupCount(), 3);
  EXPECT_TRUE(groups->isExpanded(0));
  EXPECT_FALSE(groups->isExpanded(1));
  EXPECT_FALSE(groups->isExpanded(2));
  EXPECT_EQ(groups->header(0)->arrowTurn(), 90);
  EXPECT_EQ(groups->header(1)->arrowTurn(), 0);
  EXPECT_EQ(groups->header(2)->findChild<QLabel*>("groupTitle")->text(), "Other");
  EXPECT_TRUE(find("FastestServer")->isVisible());

  const struct {
    const char* id;
    DelayBadge badge;
    const char* picture;
  } cases[] = {{"de-0", DelayBadge::ping, "assets/images/ic_ping.svg"},
               {"de-1", DelayBadge::spinner, ""},
               {"de-2", DelayBadge::refresh, "assets/images/ic_refresh.svg"},
               {"de-3", DelayBadge::delay, "assets/images/fast_stat.svg"},
               {"de-4", DelayBadge::delay, "assets/images/notbad_stat.svg"},
               {"de-5", DelayBadge::delay, "assets/images/weak_stat.svg"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    auto* badge = badgeOf(c.id);
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->property("badge").toInt(), static_cast<int>(c.badge));
    auto* spinner = badge->findChild<QWidget*>("spinner");
    EXPECT_EQ(spinner->isVisible(), c.badge == DelayBadge::spinner);
    if (c.badge != DelayBadge::spinner) {
      auto* picture = badge->findChildren<QWidget*>().first();
      EXPECT_EQ(picture->property("picture").toString(), c.picture);
    }
  }
  EXPECT_EQ(badgeOf("de-4")->findChild<QLabel*>("delayFigure")->text(), "700");
  EXPECT_EQ(badgeOf("awg-1"), nullptr);
  // The dot only where a colour is given; the chips in order.
  EXPECT_NE(shown->findChild<QWidget*>("serverRow_de-0")->findChild<QWidget*>("statusDot"), nullptr);
  EXPECT_EQ(shown->findChild<QWidget*>("serverRow_de-2")->findChild<QWidget*>("statusDot"), nullptr);
  auto chips = shown->findChild<QWidget*>("serverRow_de-1")->findChildren<QLabel*>("tagChip");
  ASSERT_EQ(chips.size(), 2);
  EXPECT_EQ(chips[0]->text(), "Gaming");
  EXPECT_EQ(chips[1]->text(), "Streaming");
  shot("server_groups");
}

// A spinner turns only while it is shown: in a row that is measuring, in an open group, on a
// shown screen; every other row's spinner stands still.
TEST_F(ServerList, SpinnersTurnOnlyWhileShown) {
  applyGroups();
  arrange(controller()).servicePings()["de-1"] = 0;
  arrange(controller()).servicePings()["de-2"] = 120;
  arrange(controller()).servicePings()["nl-1"] = 0;  // measuring, but its group is closed
  auto* screen = show(new ServerScreen(ctx()));
  const auto turning = [&](const char* id) {
    auto* row = shown->findChild<ServerRow*>(QStringLiteral("serverRow_") + id);
    if (!row || !row->badge()) return false;
    auto* turn = row->badge()->findChild<QWidget*>("spinner")->findChild<QAbstractAnimation*>();
    return turn && turn->state() == QAbstractAnimation::Running;
  };
  EXPECT_TRUE(turning("de-1"));
  EXPECT_FALSE(turning("de-0"));
  EXPECT_FALSE(turning("de-2"));
  EXPECT_FALSE(turning("nl-1"));
  // The measurement ends: the spinner stops.
  arrange(controller()).servicePings()["de-1"] = 90;
  badgeOf("de-1")->refresh();
  EXPECT_FALSE(turning("de-1"));
  // Opening the closed group starts its measuring row; leaving the screen stops it.
  screen->groups()->setExpanded(1, true);
  QApplication::processEvents();
  EXPECT_TRUE(turning("nl-1"));
  shown->hide();
  EXPECT_FALSE(turning("nl-1"));
}

TEST_F(ServerList, GroupsInFarsi) {
  setLanguage("fa");
  applyGroups();
  const int values[] = {-2, 0, -1, 120, 700, 1600};
  for (int i = 1; i < 6; ++i)
    arrange(controller()).servicePings()["de-" + std::to_string(i)] = values[i];
  show(new ServerScreen(ctx()));
  auto chips = shown->findChild<QWidget*>("serverRow_de-1")->findChildren<QLabel*>("tagChip");
  ASSERT_EQ(chips.size(), 2);
  EXPECT_EQ(chips[0]->text(), "بازی");
  EXPECT_EQ(chips[1]->text(), "Streaming");
  // Measured delays stay in Latin digits.
  EXPECT_EQ(badgeOf("de-4")->findChild<QLabel*>("delayFigure")->text(), "700");
  shot("server_groups");
}

TEST_F(ServerList, BadgeTapsMeasureExceptWhileMeasuring) {
  applyGroups();
  arrange(controller()).servicePings()["de-1"] = 0;
  arrange(controller()).servicePings()["de-2"] = -1;
  arrange(controller()).servicePings()["de-3"] = 120;
  peer.engines.xray.ping = 77;
  show(new ServerScreen(ctx()));
  // The spinner ignores taps.
  click(badgeOf("de-1"));
  advance(2s);
  EXPECT_EQ(arrange(controller()).servicePings()["de-1"], 0);
  EXPECT_EQ(peer.engines.xray.pings.size(), 0u);
  EXPECT_TRUE(ui.events.empty());
  for (const char* id : {"de-0", "de-2", "de-3"}) {
    SCOPED_TRACE(id);
    click(badgeOf(id));
    // Measuring at once; the row's tap (the selection) did not run.
    EXPECT_EQ(badgeOf(id)->shownDelay(), 0);
    EXPECT_TRUE(ui.events.empty());
    advance(1s);
    ASSERT_TRUE(test::runUntil([&] {
      settle();
      return badgeOf(id)->shownDelay() == 77;
    }));
    EXPECT_EQ(badgeOf(id)->findChild<QLabel*>("delayFigure")->text(), "77");
  }
}

TEST_F(ServerList, PingButtonOpensFirstAndMeasuresAtMostThreeAtOnce) {
  std::vector<VpnService> servers;
  for (int i = 0; i < 7; ++i) servers.push_back(xrayServer("c" + std::to_string(i), "h"));
  servers.push_back(awgServer());
  Protocols group = applyDashboard({xrayServer("sel", "sel.example")});
  CountryServices country;
  country.servers = servers;
  group.countries->push_back(country);
  arrange(controller()).selectedProtocol() = group;
  // A cancelled fast connect before does not stop the country measurement.
  arrange(controller()).cancelPinging() = true;

  struct Held {
    std::atomic<int> inFlight{0}, most{0};
    test_support::Gate gate;
  };
  auto held = std::make_shared<Held>();
  peer.engines.xray.during_ping = [held] {
    const int now = ++held->inFlight;
    int seen = held->most.load();
    while (now > seen && !held->most.compare_exchange_weak(seen, now)) {
    }
    held->gate.Pass();
    --held->inFlight;
  };
  peer.engines.xray.ping = 70;
  auto* screen = show(new ServerScreen(ctx()));
  auto* groups = screen->groups();
  ASSERT_FALSE(groups->isExpanded(1));
  click(groups->header(1)->findChild<QWidget*>("groupPingButton"));
  EXPECT_TRUE(groups->isExpanded(1));
  for (int i = 0; i < 7; ++i)
    EXPECT_EQ(arrange(controller()).servicePings()["c" + std::to_string(i)], 0);
  ASSERT_TRUE(test::runUntil([&] { drain(); return held->gate.arrived() >= 3; }));
  for (int i = 0; i < 20; ++i) drain();
  EXPECT_EQ(held->gate.arrived(), 3);
  // Let them through one batch after the other; never more than three at once.
  held->gate.Open();
  ASSERT_TRUE(test::runUntil([&] {
    settle();
    for (int i = 0; i < 7; ++i)
      if (arrange(controller()).servicePings()["c" + std::to_string(i)] != 70) return false;
    return true;
  }));
  settle();
  EXPECT_EQ(held->most.load(), 3);
  EXPECT_EQ(held->gate.arrived(), 7);
  EXPECT_EQ(controller().getServicePing(awgServer()), -2);
}

TEST_F(ServerList, FastestTileByTheSelectionAndTheUserName) {
  applyGroups();
  auto* screen = show(new ServerScreen(ctx()));
  auto* tile = find("FastestServer");
  EXPECT_TRUE(tile->isVisible());
  controller().setVpnService(awgServer());
  EXPECT_FALSE(tile->isVisible());
  controller().setVpnService(xrayServer("de-0", "de0.example"));
  EXPECT_TRUE(tile->isVisible());
  ctx().get<DashboardValues>().usernameEmpty = true;
  screen->refresh();
  EXPECT_FALSE(tile->isVisible());
  ctx().get<DashboardValues>().usernameEmpty = false;
  screen->refresh();
  click(tile->findChild<QWidget*>("fastestTitle"));
  EXPECT_EQ(ui.routes.back(), "/FAST_CONNECT_ROUTE");
}

TEST_F(ServerList, RowTapSelectsAndGoesBack) {
  applyGroups();
  auto* screen = show(new ServerScreen(ctx()));
  screen->groups()->setExpanded(1, true);
  QApplication::processEvents();
  click(shown->findChild<QWidget*>("serverRow_nl-1"), QPoint(5, 5));
  EXPECT_EQ(controller().selectedVpnService()->id, "nl-1");
  EXPECT_EQ(ui.events.back(), "back");
}

TEST_F(ServerList, ProtocolTilesRunLeftToRight) {
  for (const char* language : {"en", "fa"}) {
    SCOPED_TRACE(language);
    setLanguage(language);
    Protocols v2ray = applyDashboard({xrayServer("de-0", "de0.example")});
    Protocols awg;
    awg.id = "g2";
    awg.name = "AmneziaWG";
    CountryServices country;
    country.servers = std::vector<VpnService>{awgServer()};
    awg.countries = std::vector<CountryServices>{country};
    Protocols ovpn;
    ovpn.id = "g3";
    ovpn.name = "OpenVPN";
    arrange(controller()).dashboard()->data->services = std::vector<Protocols>{v2ray, awg, ovpn};
    show(new ProtocolScreen(ctx()));
    auto tiles = shown->findChildren<QWidget*>("ProtocolWidget");
    ASSERT_EQ(tiles.size(), 3);
    EXPECT_EQ(tiles[0]->findChild<QLabel*>("protocolName")->text(), "V2ray");
    // Left to right, wrapping; the first stands at the left edge in both languages.
    EXPECT_EQ(tiles[0]->mapTo(shown.get(), QPoint()).x() <
                  tiles[1]->mapTo(shown.get(), QPoint()).x() ||
                  tiles[0]->y() < tiles[1]->y(),
              true);
    EXPECT_LT(tiles[0]->mapTo(shown.get(), QPoint()).x(), 100);
    shot("protocols");
    ui.events.clear();
    store().setIsCurrentConfigFastest(true);
    click(tiles[1]->findChild<QLabel*>("protocolName"));
    EXPECT_EQ(controller().selectedProtocol()->id, "g2");
    EXPECT_EQ(controller().selectedVpnService()->id, "awg-1");
    EXPECT_EQ(store().getIsCurrentConfigFastest(), "0");
    EXPECT_EQ(ui.events, std::vector<std::string>{"back"});
  }
}

}  // namespace
}  // namespace app

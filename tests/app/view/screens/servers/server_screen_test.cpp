// The server list and the protocol tiles on the offscreen platform, over the real connection
// controller and the Windows program's real tunnel channel.
#include "app/view/screens/servers/server_screen.h"

#include <gtest/gtest.h>

#include <QAbstractAnimation>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QRegularExpression>
#include <QScrollBar>
#include <algorithm>
#include <atomic>
#include <utility>

#include "app/data/models/dashboard_values.h"
#include "app/view/screens/servers/server_group_list.h"
#include "app/view/screens/servers/server_rules.h"
#include "app/view/widgets/custom_emoji_text.h"
#include "tests/app/view/screens/servers/screen_widgets_fixture.h"
#include "tests/support/controllers_access.h"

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
    arrange(ctx()).selectedProtocol() = group;
    arrange(ctx()).dashboard()->data->services = std::vector<Protocols>{group};
  }
  DelayBadgeView* badgeOf(const std::string& id) {
    auto* row = shown->findChild<ServerRow*>(QString::fromStdString("serverRow_" + id));
    return row ? row->badge() : nullptr;
  }
  // `countries` groups of `perCountry` v2ray servers "s-N"; every third has a status dot, every
  // fourth two tags, every fifth a measured delay, so that rows differ in height. The first
  // server is selected, its group open.
  void applyLargeList(int countries, int perCountry) {
    Protocols group = applyDashboard({});
    group.countries->clear();
    int n = 0;
    for (int c = 0; c < countries; ++c) {
      CountryServices country;
      country.countryNameTranslations = Json{{"en", "Country " + std::to_string(c)}};
      country.servers.emplace();
      for (int i = 0; i < perCountry; ++i, ++n) {
        VpnService s;
        s.id = "s-" + std::to_string(n);
        s.name = "Server " + std::to_string(n);
        s.protocolType = ProtocolType::v2ray_protocol;
        if (n % 3 == 0) s.statusColor = "#4CAF50";
        if (n % 4 == 0)
          s.tags = Json::array({Json{{"translations", {{"en", "Gaming"}}}},
                                Json{{"translations", {{"en", "Streaming"}}}}});
        s.authorizationString = Json(std::string(600, 'a' + n % 26));
        if (n % 5 == 0) arrange(ctx()).servicePings()[*s.id] = 100 + n % 900;
        country.servers->push_back(std::move(s));
      }
      group.countries->push_back(std::move(country));
    }
    arrange(ctx()).selectedProtocol() = group;
    arrange(ctx()).dashboard()->data->services = std::vector<Protocols>{group};
    selection().setVpnService(group.countries->front().servers->front());
  }
  // The rows made, top first, with their tops in the list's view.
  std::vector<std::pair<ServerRow*, int>> rowsMade(ServerScreen* screen) {
    std::vector<std::pair<ServerRow*, int>> rows;
    QWidget* view = screen->groups()->viewport();
    for (auto* child : view->findChildren<QWidget*>(QRegularExpression("^serverRow_"),
                                                    Qt::FindDirectChildrenOnly))
      rows.push_back({static_cast<ServerRow*>(child), child->mapTo(view, QPoint()).y()});
    std::sort(rows.begin(), rows.end(), [](auto& a, auto& b) { return a.second < b.second; });
    return rows;
  }
  // The rows made are the ones in view, one under the other without gap or overlap, each as
  // high as its content asks at the list's width.
  void expectRowsFillTheView(ServerScreen* screen) {
    const auto rows = rowsMade(screen);
    ASSERT_FALSE(rows.empty());
    const int height = screen->groups()->viewport()->height();
    for (std::size_t i = 0; i < rows.size(); ++i) {
      SCOPED_TRACE(rows[i].first->objectName().toStdString());
      ServerRow* row = rows[i].first;
      EXPECT_LT(rows[i].second, height);
      EXPECT_GT(rows[i].second + row->height(), 0);
      EXPECT_EQ(row->height(), row->heightForWidth(row->width()) > 0
                                   ? row->heightForWidth(row->width())
                                   : row->sizeHint().height());
      if (i + 1 < rows.size()) {
        EXPECT_EQ(rows[i + 1].second, rows[i].second + row->height());
      }
    }
  }
  static long residentKilobytes() {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
      if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').front().toLong();
    return -1;
  }
};

TEST_F(ServerList, GroupsBadgesTagsAndDots) {
  applyGroups();
  const int values[] = {-2, 0, -1, 120, 700, 1600};
  for (int i = 1; i < 6; ++i) arrange(ctx()).servicePings()["de-" + std::to_string(i)] = values[i];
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
  EXPECT_NE(shown->findChild<QWidget*>("serverRow_de-0")->findChild<QWidget*>("statusDot"),
            nullptr);
  EXPECT_EQ(shown->findChild<QWidget*>("serverRow_de-2")->findChild<QWidget*>("statusDot"),
            nullptr);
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
  arrange(ctx()).servicePings()["de-1"] = 0;
  arrange(ctx()).servicePings()["de-2"] = 120;
  arrange(ctx()).servicePings()["nl-1"] = 0;  // measuring, but its group is closed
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
  arrange(ctx()).servicePings()["de-1"] = 90;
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
  for (int i = 1; i < 6; ++i) arrange(ctx()).servicePings()["de-" + std::to_string(i)] = values[i];
  show(new ServerScreen(ctx()));
  auto chips = shown->findChild<QWidget*>("serverRow_de-1")->findChildren<QLabel*>("tagChip");
  ASSERT_EQ(chips.size(), 2);
  EXPECT_EQ(chips[0]->text(), "بازی");
  EXPECT_EQ(chips[1]->text(), "Streaming");
  // Measured delays are written in the language's digits too.
  EXPECT_EQ(badgeOf("de-4")->findChild<QLabel*>("delayFigure")->text(), "۷۰۰");
  shot("server_groups");
}

// A server's name reads in its own order in a right-to-left list, as on home's tile: "Frankfurt
// 1" is one isolated run there, never "1 Frankfurt"; other languages show it as it is.
TEST_F(ServerList, NamesAreIsolatedInRightToLeftLanguages) {
  for (const char* language : {"fa", "ar", "en"}) {
    SCOPED_TRACE(language);
    setLanguage(language);
    applyGroups();  // de-0 is "Frankfurt 1"
    show(new ServerScreen(ctx()));
    auto* row = shown->findChild<QWidget*>("serverRow_de-0");
    ASSERT_NE(row, nullptr);
    const QString text =
        static_cast<CustomEmojiText*>(row->findChild<QWidget*>("serverName"))->text();
    const QString digit = language == std::string("fa") ? QStringLiteral("۱") : QStringLiteral("1");
    if (language == std::string("en")) {
      EXPECT_EQ(text, "Frankfurt 1");
    } else {
      EXPECT_EQ(text, QChar(0x2068) + QStringLiteral("Frankfurt") + QChar(0x00A0) + digit +
                          QChar(0x2069));
    }
    shot("server_names_isolated");
    shown.reset();
  }
}

// Where a label's text is drawn: the first and last column that holds ink.
std::pair<int, int> inkColumns(QWidget* label) {
  QImage picture(label->size(), QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::transparent);
  label->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
  int first = picture.width(), last = -1;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      if (qAlpha(picture.pixel(x, y)) > 0) first = std::min(first, x), last = std::max(last, x);
  return {first, last};
}

// A country's title stands beside its flag in every language, also where it is the "en" entry
// in a right-to-left list (Arabic has no entry for Germany): "Germany" at the start side, not
// at the far side of the row.
TEST_F(ServerList, ACountrysTitleStandsBesideItsFlag) {
  for (const char* language : {"ar", "fa", "en"}) {
    SCOPED_TRACE(language);
    setLanguage(language);
    applyGroups();
    show(new ServerScreen(ctx()));
    auto* title = shown->findChild<QLabel*>("groupTitle");
    ASSERT_NE(title, nullptr);
    const auto [first, last] = inkColumns(title);
    ASSERT_LE(first, last) << "the title drew nothing";
    const bool rightToLeft = language != std::string("en");
    // The flag is at the start side: the ink begins (or, right to left, ends) at the label's edge.
    if (rightToLeft)
      EXPECT_GE(last, title->width() - 4) << "ink " << first << ".." << last;
    else
      EXPECT_LE(first, 3) << "ink " << first << ".." << last;
    shot("country_title");
    shown.reset();
  }
}

TEST_F(ServerList, BadgeTapsMeasureExceptWhileMeasuring) {
  applyGroups();
  arrange(ctx()).servicePings()["de-1"] = 0;
  arrange(ctx()).servicePings()["de-2"] = -1;
  arrange(ctx()).servicePings()["de-3"] = 120;
  peer.engines.xray.ping = 77;
  show(new ServerScreen(ctx()));
  // The spinner ignores taps.
  click(badgeOf("de-1"));
  advance(2s);
  EXPECT_EQ(arrange(ctx()).servicePings()["de-1"], 0);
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
  arrange(ctx()).selectedProtocol() = group;
  // A cancelled fast connect before does not stop the country measurement.
  arrange(ctx()).cancelPinging() = true;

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
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(arrange(ctx()).servicePings()["c" + std::to_string(i)], 0);
  }
  ASSERT_TRUE(test::runUntil([&] {
    drain();
    return held->gate.arrived() >= 3;
  }));
  for (int i = 0; i < 20; ++i) drain();
  EXPECT_EQ(held->gate.arrived(), 3);
  // Let them through one batch after the other; never more than three at once.
  held->gate.Open();
  ASSERT_TRUE(test::runUntil([&] {
    settle();
    for (int i = 0; i < 7; ++i)
      if (arrange(ctx()).servicePings()["c" + std::to_string(i)] != 70) return false;
    return true;
  }));
  settle();
  EXPECT_EQ(held->most.load(), 3);
  EXPECT_EQ(held->gate.arrived(), 7);
  EXPECT_EQ(fastConnector().getServicePing(awgServer()), -2);
}

TEST_F(ServerList, FastestTileByTheSelectionAndTheUserName) {
  applyGroups();
  auto* screen = show(new ServerScreen(ctx()));
  auto* tile = find("FastestServer");
  EXPECT_TRUE(tile->isVisible());
  selection().setVpnService(awgServer());
  EXPECT_FALSE(tile->isVisible());
  selection().setVpnService(xrayServer("de-0", "de0.example"));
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
  EXPECT_EQ(selection().selectedVpnService()->id, "nl-1");
  EXPECT_EQ(ui.events.back(), "back");
}

// A list of 12,000 servers: only the rows in view are made, and once the screen is closed the
// widgets and the process's memory are back where they were.
TEST_F(ServerList, LargeListOpensAndClosesWithMemoryBack) {
  applyLargeList(60, 200);
  // Fonts, pictures and the style are loaded once by a first small screen.
  applyGroups();
  show(new ServerScreen(ctx()));
  shown.reset();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  applyLargeList(60, 200);
  const qsizetype widgetsBefore = QApplication::allWidgets().size();
  const long before = residentKilobytes();
  ASSERT_GT(before, 0);

  auto* screen = show(new ServerScreen(ctx()));
  EXPECT_EQ(screen->groups()->groupCount(), 60);
  EXPECT_TRUE(screen->groups()->isExpanded(0));
  // (Widgets dropped from the view are deleted once the event loop runs.)
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_LT(rowsMade(screen).size(), 30u);
  EXPECT_LT(QApplication::allWidgets().size() - widgetsBefore, 600);
  // Through the list and open everywhere: still only what is in view.
  auto* bar = screen->groups()->verticalScrollBar();
  for (int g = 1; g < 60; g += 7) screen->groups()->setExpanded(g, true);
  for (int step = 0; step <= 20; ++step) {
    bar->setValue(bar->maximum() * step / 20);
    QApplication::processEvents();
  }
  // (Widgets dropped from the view are deleted once the event loop runs.)
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_LT(rowsMade(screen).size(), 30u);
  EXPECT_LT(QApplication::allWidgets().size() - widgetsBefore, 600);

  shown.reset();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(QApplication::allWidgets().size(), widgetsBefore);
  // AddressSanitizer keeps freed memory in quarantine: the process's memory says nothing there.
#if defined(__SANITIZE_ADDRESS__)
  constexpr bool kFreedMemoryIsKept = true;
#elif defined(__has_feature)
  constexpr bool kFreedMemoryIsKept = __has_feature(address_sanitizer);
#else
  constexpr bool kFreedMemoryIsKept = false;
#endif
  if (kFreedMemoryIsKept) return;
  const long after = residentKilobytes();
  EXPECT_LE(after, before + before / 10) << before << " kB before, " << after << " kB after";
}

// Scrolling makes the rows coming into view and drops those leaving it; rows of any height
// stack without gaps, and what stays in view moves by exactly the scrolled distance.
TEST_F(ServerList, RowsAreMadeAsTheyScrollIn) {
  applyLargeList(2, 400);
  auto* screen = show(new ServerScreen(ctx()));
  auto* list = screen->groups();
  auto* bar = list->verticalScrollBar();
  ASSERT_NE(list->row(0, 0), nullptr);
  EXPECT_EQ(list->row(0, 0)->objectName(), "serverRow_s-0");
  expectRowsFillTheView(screen);
  // A jump into the middle; from there upwards the rows coming in have not been measured yet.
  bar->setValue(bar->maximum() / 2);
  QApplication::processEvents();
  expectRowsFillTheView(screen);
  for (int direction : {-1, 1}) {
    SCOPED_TRACE(direction);
    for (int step = 0; step < 60; ++step) {
      const auto before = rowsMade(screen);
      const int distance = direction * bar->singleStep() * 3;
      bar->setValue(bar->value() + distance);
      QApplication::processEvents();
      const auto after = rowsMade(screen);
      // A row in view before and after has moved by the distance.
      int kept = 0;
      for (const auto& [row, top] : before)
        for (const auto& [again, topAgain] : after)
          if (row == again) {
            ++kept;
            EXPECT_EQ(topAgain, top - distance) << row->objectName().toStdString();
          }
      EXPECT_GT(kept, 0);
      expectRowsFillTheView(screen);
    }
  }
  // The end: the last row of the open group stands fully in view.
  list->setExpanded(1, true);
  bar->setValue(bar->maximum());
  QApplication::processEvents();
  bar->setValue(bar->maximum());
  QApplication::processEvents();
  ServerRow* last = list->row(1, 399);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->objectName(), "serverRow_s-799");
  EXPECT_LE(last->mapTo(list->viewport(), QPoint()).y() + last->height(),
            list->viewport()->height());
  expectRowsFillTheView(screen);
  shot("server_groups_end");
  // Closing a group drops its rows at once.
  list->setExpanded(1, false);
  list->setExpanded(0, false);
  QApplication::processEvents();
  EXPECT_TRUE(rowsMade(screen).empty());
  EXPECT_EQ(bar->maximum(), 0);
}

// A narrower window wraps the tag chips: the rows are measured again at the new width.
TEST_F(ServerList, RowsTakeTheirHeightAtTheListsWidth) {
  applyGroups();
  arrange(ctx()).selectedProtocol()->countries->front().servers->at(1).tags = Json::array(
      {Json{{"translations", {{"en", "Gaming"}}}}, Json{{"translations", {{"en", "Streaming"}}}},
       Json{{"translations", {{"en", "Low latency"}}}}});
  auto* screen = show(new ServerScreen(ctx()));
  const int wide = shown->findChild<QWidget*>("serverRow_de-1")->height();
  expectRowsFillTheView(screen);
  screen->resize(280, 690);
  QApplication::processEvents();
  EXPECT_GT(shown->findChild<QWidget*>("serverRow_de-1")->height(), wide);
  expectRowsFillTheView(screen);
}

// A changed list (a refresh of the dashboard): the groups keep their open state by position,
// a new group holding the selected server opens, and a shown row whose server changed shows
// the change.
TEST_F(ServerList, AChangedListKeepsGroupsOpenByPosition) {
  applyGroups();
  auto* screen = show(new ServerScreen(ctx()));
  auto* list = screen->groups();
  list->setExpanded(1, true);
  QApplication::processEvents();
  auto& countries = *arrange(ctx()).selectedProtocol()->countries;
  countries[0].servers->at(2).name = "Berlin 1";
  CountryServices added;
  added.countryNameTranslations = Json{{"en", "Austria"}};
  added.servers = std::vector<VpnService>{xrayServer("at-1", "at1.example")};
  countries.push_back(added);
  selection().setVpnService(xrayServer("at-1", "at1.example"));
  emit account().dashboardChanged();
  QApplication::processEvents();
  ASSERT_EQ(list->groupCount(), 4);
  EXPECT_TRUE(list->isExpanded(0));
  EXPECT_TRUE(list->isExpanded(1));
  EXPECT_FALSE(list->isExpanded(2));
  EXPECT_TRUE(list->isExpanded(3));
  auto* renamed = shown->findChild<QWidget*>("serverRow_de-2");
  ASSERT_NE(renamed, nullptr);
  EXPECT_EQ(static_cast<CustomEmojiText*>(renamed->findChild<QWidget*>("serverName"))->text(),
            "Berlin 1");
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
    arrange(ctx()).dashboard()->data->services = std::vector<Protocols>{v2ray, awg, ovpn};
    show(new ProtocolScreen(ctx()));
    auto tiles = shown->findChildren<QWidget*>("ProtocolWidget");
    ASSERT_EQ(tiles.size(), 3);
    EXPECT_EQ(tiles[0]->findChild<QLabel*>("protocolName")->text(), "V2ray");
    // Left to right, wrapping; the first stands at the left edge in both languages.
    EXPECT_EQ(
        tiles[0]->mapTo(shown.get(), QPoint()).x() < tiles[1]->mapTo(shown.get(), QPoint()).x() ||
            tiles[0]->y() < tiles[1]->y(),
        true);
    EXPECT_LT(tiles[0]->mapTo(shown.get(), QPoint()).x(), 100);
    shot("protocols");
    ui.events.clear();
    store().setIsCurrentConfigFastest(true);
    click(tiles[1]->findChild<QLabel*>("protocolName"));
    // The dashboard's own group, shared with it, not a copy.
    EXPECT_EQ(selection().selectedProtocol(), &account().loginRp()->data->services->at(1));
    EXPECT_EQ(selection().selectedProtocol()->id, "g2");
    EXPECT_EQ(selection().selectedVpnService()->id, "awg-1");
    EXPECT_EQ(store().getIsCurrentConfigFastest(), "0");
    EXPECT_EQ(ui.events, std::vector<std::string>{"back"});
  }
}

}  // namespace
}  // namespace app

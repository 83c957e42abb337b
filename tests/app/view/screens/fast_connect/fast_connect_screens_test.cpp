// The provider choice and the progress screen over the real connection controller and the
// Windows program's real tunnel channel.
#include "app/view/screens/fast_connect/fast_connect_screens.h"

#include <gtest/gtest.h>

#include <QLabel>

#include "app/view/screens/fast_connect/bolt_button.h"
#include "app/view/widgets/kit_style.h"
#include "app/view/widgets/toast_host.h"
#include "tests/app/view/screens/servers/screen_widgets_fixture.h"
#include "tests/support/controllers_access.h"

namespace app {
namespace {

using namespace std::chrono_literals;

class FastConnectScreens : public test::ScreenWidgets {
 protected:
  // Builds a provider with an English and a Persian name only; other languages have to fall back.
  static ISP isp(const char* code, const char* en, const char* fa) {
    ISP provider;
    provider.iconCode = code;
    provider.langs = Json{{"en", en}, {"fa", fa}};
    return provider;
  }
  // Two servers marked for "mci"; the providers MCI, Irancell, Shatel.
  void applyProviders() {
    // The mark in testIsps is matched to a provider by its iconCode, so only MCI has candidates.
    // Irancell and Shatel have none, which the refusal test relies on.
    std::vector<VpnService> servers;
    for (int i = 0; i < 2; ++i) {
      VpnService s = xrayServer("s" + std::to_string(i), "h" + std::to_string(i));
      s.testIsps = Json{{"mci", true}};
      servers.push_back(s);
    }
    applyDashboard(servers);
    // The providers are set after applyDashboard, since they are written into the dashboard's data
    // that it puts in place.
    arrange(ctx()).dashboard()->data->simIsps =
        std::vector<ISP>{isp("mci", "MCI", "همراه اول"), isp("mtn", "Irancell", "ایرانسل"),
                         isp("shatel", "Shatel", "شاتل")};
  }
  // Searches the current screen on each call, so it needs a screen in shown.
  QList<QLabel*> names() { return shown->findChildren<QLabel*>("providerName"); }
};

TEST_F(FastConnectScreens, ChoosingMovesTheHighlightAndTheBoltStartsTheSearch) {
  applyProviders();
  auto* screen = show(new FastConnectScreen(ctx()));
  auto rows = names();
  ASSERT_EQ(rows.size(), 3);
  EXPECT_EQ(rows[1]->text(), "Irancell");
  for (auto* name : rows) {
    EXPECT_FALSE(name->property("chosen").toBool());
  }
  auto* bolt = find<BoltButton>("boltButton");
  ASSERT_NE(bolt, nullptr);
  // The bolt looks disabled until a provider is chosen, yet it still accepts the tap, as the toast
  // below shows.
  EXPECT_FALSE(bolt->looksEnabled());
  shot("fast_connect_none");

  // Nothing chosen: the toast, and no search.
  screen->onBolt();
  EXPECT_EQ(ui.events, std::vector<std::string>{"error:" + tr("selectYourNetwork")});
  EXPECT_FALSE(connection().isFastConnectMode());

  // Two rows are clicked in turn to prove that the second choice replaces the first.
  click(find("providerRow_1"));
  click(find("providerRow_0"));
  // The labels are fetched again, so the checks do not depend on the choice leaving the old ones
  // in place.
  rows = names();
  EXPECT_TRUE(rows[0]->property("chosen").toBool());
  EXPECT_FALSE(rows[1]->property("chosen").toBool());
  EXPECT_FALSE(rows[2]->property("chosen").toBool());
  EXPECT_TRUE(bolt->looksEnabled());
  // The chosen name is written in the darker grey, the others in the lighter one.
  EXPECT_EQ(rows[0]->palette().color(QPalette::WindowText), QColor(0x23, 0x23, 0x23));
  EXPECT_EQ(rows[1]->palette().color(QPalette::WindowText), QColor(0x66, 0x66, 0x66));
  shot("fast_connect_chosen");

  screen->onBolt();
  EXPECT_EQ(ui.routes.back(), "/FAST_CONNECT2_ROUTE");
  // The choice made on the screen has to reach the controller, which holds it for the progress
  // screen.
  EXPECT_EQ(fastConnector().internetProviderType()->iconCode, "mci");
  // The search runs to its end on the real channel.
  advance(1s);
  // Success depends on replies from the tunnel channel, so the test keeps settling until the
  // status arrives.
  ASSERT_TRUE(test::runUntil([&] {
    settle();
    return connection().vpnStatus() == ReqStatus::SUCCESS;
  }));
}

// Persian is a right-to-left language, yet the rows keep the picture on the left and the name on
// the right.
TEST_F(FastConnectScreens, ProviderRowsRunLeftToRightInFarsi) {
  setLanguage("fa");
  applyProviders();
  auto* screen = show(new FastConnectScreen(ctx()));
  auto rows = names();
  ASSERT_EQ(rows.size(), 3);
  EXPECT_EQ(rows[0]->text(), "همراه اول");
  // The picture stands left of the name.
  auto* row = find("providerRow_0");
  // Takes the row's first descendant widget, so the picture has to come before any other widget in
  // the row.
  auto* picture = row->findChildren<QWidget*>().first();
  EXPECT_LT(picture->x(), rows[0]->x());
  shot("fast_connect_none");
  // Selects by index without a click; index 1 is the second provider.
  screen->choose(1);
  EXPECT_TRUE(names()[1]->property("chosen").toBool());
  shot("fast_connect_chosen");
}

TEST_F(FastConnectScreens, AProviderWithoutCandidatesStays) {
  applyProviders();
  auto* screen = show(new FastConnectScreen(ctx()));
  // Index 2 is Shatel, for which no server is marked.
  screen->choose(2);
  screen->onBolt();
  ASSERT_EQ(ui.events.size(), 1u);
  // Only the provider's name is looked for, as the rest of the message is translated text.
  EXPECT_NE(ui.events[0].find("Shatel"), std::string::npos);
  // The refusal neither opens the progress screen nor clears the choice, so the user can pick
  // another provider from here.
  EXPECT_TRUE(ui.routes.empty());
  EXPECT_EQ(screen->chosen()->iconCode, "shatel");
}

// The providers' pictures stand in as tiles with white initials: the tile reads at 4.5:1 or
// more under them, chosen or greyed.
TEST_F(FastConnectScreens, ProviderInitialsReadOnTheirTiles) {
  applyProviders();
  auto* screen = show(new FastConnectScreen(ctx()));
  // One provider is chosen and two are left greyed, so both looks of the tile are measured in one
  // pass.
  screen->choose(0);
  const auto rows = names();
  ASSERT_EQ(rows.size(), 3);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    auto* picture =
        find(("providerRow_" + std::to_string(i)).c_str())->findChildren<QWidget*>().first();
    const QImage image = picture->grab().toImage();
    const int w = image.width(), h = image.height();
    // Four spots of the tile's ground, given as fractions of its size. In a 40 by 40 picture they
    // are (10, 30), (20, 5), (30, 35) and (2, 20).
    for (const QPoint at : {QPoint(w / 4, 3 * h / 4), QPoint(w / 2, h / 8),
                            QPoint(3 * w / 4, 7 * h / 8), QPoint(2, h / 2)}) {
      const QRgb ground = image.pixel(at);
      // The mask makes the sampled pixel fully opaque before it is compared with white. 4.5:1 is
      // the WCAG AA minimum for normal text.
      EXPECT_GE(kit::contrastRatio(0xFF000000u | ground, 0xFFFFFFFFu), 4.5)
          << (i == 0 ? "chosen" : "greyed") << " at " << at.x() << "," << at.y() << " "
          << QColor(ground).name().toStdString();
    }
  }
}

// A refusal's toast over either screen leaves the providers' names, the chosen picture and the
// bolt readable, however short the window and however long the text.
TEST_F(FastConnectScreens, RefusalToastsLeaveTheProvidersReadable) {
  applyProviders();
  // The progress screen has no choice of its own to show; it takes its provider from the
  // controller.
  arrange(ctx()).internetProviderType() = isp("mci", "MCI", "همراه اول");
  const std::string refusal = std::string(
      "No connection that works with MCI was found. Choose another internet provider or try "
      "again later.");
  for (const int height : {690, 480, 400}) {
    for (const bool progress : {false, true}) {
      SCOPED_TRACE(std::to_string(height) + (progress ? " progress" : " choice"));
      // The casts give both branches the common type that the conditional operator needs.
      QWidget* screen = progress ? static_cast<QWidget*>(show(new FastConnectScreen2(ctx())))
                                 : static_cast<QWidget*>(show(new FastConnectScreen(ctx())));
      screen->resize(360, height);
      // The new size has to pass through the layout before positions are read or the toast is
      // placed.
      QApplication::processEvents();
      auto* toasts = new ToastHost(ctx(), screen);
      toasts->setGeometry(screen->rect());
      Toast* toast = toasts->show(QString::fromStdString(refusal), kErrorToastColor, 5s);
      // The toast and each view are mapped into the screen's coordinates, since rectangles
      // relative to different parents could not be compared.
      const QRect over(toast->mapTo(screen, QPoint(0, 0)), toast->size());
      std::vector<QWidget*> kept;
      for (auto* name : names()) kept.push_back(name);
      // The two screens do not hold the same widgets, so a lookup that finds nothing is skipped.
      // The ASSERT below keeps the loop from passing with nothing to check.
      if (auto* frame = find("providerFrame")) kept.push_back(frame);
      if (auto* bolt = find("boltButton")) kept.push_back(bolt);
      ASSERT_FALSE(kept.empty());
      for (QWidget* view : kept) {
        const QRect place(view->mapTo(screen, QPoint(0, 0)), view->size());
        EXPECT_FALSE(over.intersects(place))
            << view->objectName().toStdString() << " at " << place.y() << "+" << place.height()
            << ", toast at " << over.y() << "+" << over.height();
      }
      shown.reset();
    }
  }
}

TEST_F(FastConnectScreens, ProgressTextAndShare) {
  for (const char* language : {"en", "fa", "ar", "tr", "zh", "es"}) {
    SCOPED_TRACE(language);
    setLanguage(language);
    applyProviders();
    arrange(ctx()).internetProviderType() = isp("mci", "MCI", "همراه اول");
    // Reset before the screen is built, because the previous language left the progress at 0.25.
    arrange(ctx()).pingProgress() = 0;
    show(new FastConnectScreen2(ctx()));
    auto* text = find<QLabel>("progressText");
    auto* percent = find<QLabel>("progressPercent");
    EXPECT_EQ(text->text().toStdString(), tr("connectionTestingDes1"));
    // Persian and Arabic write their own digits and percent sign.
    const auto written = [&language](const char* en, const char* fa, const char* ar) {
      // The copy into a std::string makes == compare characters; on two const char pointers it
      // would compare addresses.
      const std::string code = language;
      return QString::fromUtf8(code == "fa" ? fa : code == "ar" ? ar : en);
    };
    EXPECT_EQ(percent->text(), written("0%", "۰٪", "٠٪"));
    // The share picks the text and is rounded for the percentage: 0.125 is 12.5 percent and is
    // written as 13%. Languages other than Persian and Arabic expect the first form.
    const struct {
      double p;
      const char* key;
      const char* en;
      const char* fa;
      const char* ar;
    } cases[] = {{0.25, "connectionTestingDes2", "25%", "۲۵٪", "٢٥٪"},
                 {0.125, "connectionTestingDes2", "13%", "۱۳٪", "١٣٪"},
                 {1, "connectionTestingDes5", "100%", "۱۰۰٪", "١٠٠٪"}};
    for (const auto& c : cases) {
      arrange(ctx()).pingProgress() = c.p;
      // Setting the value alone informs nobody; the announcement makes the screen update, and it
      // does so in the same two labels fetched above.
      arrange(ctx()).announce();
      EXPECT_EQ(text->text().toStdString(), tr(c.key));
      EXPECT_EQ(percent->text(), written(c.en, c.fa, c.ar));
    }
    // The provider has no Arabic, Turkish, Chinese or Spanish name, so those languages show the
    // English one.
    EXPECT_EQ(find<QLabel>("providerName")->text(),
              language == std::string("fa") ? "همراه اول" : "MCI");
    arrange(ctx()).pingProgress() = 0.25;
    arrange(ctx()).announce();
    shot("fast_connect_progress_25");
    shown.reset();
  }
}

TEST_F(FastConnectScreens, EveryBackCancelsAndConnectsNothing) {
  // Three ways of leaving the progress screen that have to end alike: the back button, destruction
  // of the screen without any tap, and a tap on the connecting button's plate.
  const struct {
    const char* name;
    std::function<void(test::ScreenWidgets&)> leave;
  } ways[] = {
      {"BackButton",
       [](test::ScreenWidgets& f) { f.click(f.shown->findChild<QWidget*>("appScaffoldBack")); }},
      {"ScreenGone", [](test::ScreenWidgets& f) { f.shown.reset(); }},
      {"ConnectingButton",
       [](test::ScreenWidgets& f) {
         auto* button = f.shown->findChild<QWidget*>("connectingButton");
         auto* plate = button->findChildren<QWidget*>().first();
         f.click(plate);
       }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    applyProviders();
    ui.events.clear();
    ui.routes.clear();
    // Starts a fresh search and opens the progress route. It also has to clear the cancel flag,
    // which the previous pass left true; the check before leaving depends on that.
    fastConnector().prepareForCheckingConnection(isp("mci", "MCI", "همراه اول"));
    ASSERT_EQ(ui.routes.back(), "/FAST_CONNECT2_ROUTE");
    show(new FastConnectScreen2(ctx()));
    EXPECT_FALSE(fastConnector().cancelPinging());
    way.leave(*this);
    EXPECT_TRUE(fastConnector().cancelPinging());
    // Time moves on after the cancel, so a step of the search that was still scheduled would run
    // now and be counted.
    advance(1s);
    advance(1s);
    // The calls are not reset between passes, so zero here also covers the ways tried before.
    EXPECT_EQ(calls("amneziaConnect"), 0);
    EXPECT_EQ(connection().vpnStatus(), ReqStatus::INITIAL);
    // After "ScreenGone" there is nothing left to drop, and a second reset does no harm.
    shown.reset();
  }
}

}  // namespace
}  // namespace app

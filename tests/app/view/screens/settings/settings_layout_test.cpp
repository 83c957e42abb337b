// The settings rows stay where they were first shown: a row tapped as soon as it shows is the row
// the user meant, in every language, in a window that holds the list and in one it overflows.
#include <QEvent>
#include <QTimer>
#include <map>

#include "app/data/network/api_session.h"
#include "app/view/screens/settings/custom_list_tile.h"
#include "app/view/screens/settings/settings_screen.h"
#include "tests/app/view/screens/settings/navigated_screens_fixture.h"

namespace app {
namespace {

// Every place a shown settings row had, in the window's coordinates, when it was painted and
// whenever a timer ran between two batches of events (as the view dump and a user see it).
class ShownPlaces : public QObject {
 public:
  explicit ShownPlaces(QWidget& window) : window_(window) {
    qApp->installEventFilter(this);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { record(); });
    timer_.start(0);
  }
  ~ShownPlaces() override { qApp->removeEventFilter(this); }

  std::map<std::string, std::vector<QRect>> places;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && qobject_cast<CustomListTile*>(watched)) record();
    return false;
  }

 private:
  void record() {
    for (auto* tile : window_.findChildren<CustomListTile*>()) {
      if (!tile->isVisible()) continue;
      const QRect place(tile->mapTo(&window_, QPoint(0, 0)), tile->size());
      auto& seen = places[tile->objectName().toStdString()];
      if (seen.empty() || seen.back() != place) seen.push_back(place);
    }
  }

  QWidget& window_;
  QTimer timer_;
};

class SettingsLayoutTest : public test::NavigatedScreensFixture,
                           public testing::WithParamInterface<std::tuple<std::string, QSize>> {};

TEST_P(SettingsLayoutTest, RowsStayWhereTheyWereFirstShown) {
  const auto& [code, size] = GetParam();
  setLanguage(code);
  window.resize(size);
  // The emergency button, as on a machine given a stand-by configuration: the list keeps a band
  // clear of it at its end, and may grow taller than the window.
  ctx().get<ApiSession>().forceConfig = QStringLiteral("c3RhbmQtYnk=");
  // Opened over a screen already shown, as from the drawer.
  auto& stack = navigate({route<SettingsScreen>(routes::kSettings)}, routes::kHome);
  ShownPlaces shown(window);
  stack.toNamed(routes::kSettings);
  drain();
  // Every pending layout and paint, delivered.
  for (int round = 0; round < 5; ++round) {
    window.repaint();
    drain();
  }
  auto* screen = top<SettingsScreen>();
  ASSERT_TRUE(screen);
  for (const char* name :
       {"settingsDevicesRow", "settingsShareVpnRow", "settingsLanguageRow", "settingsAdapterRow"}) {
    const auto* tile = screen->findChild<CustomListTile*>(name);
    ASSERT_TRUE(tile) << name;
    const QRect settled(tile->mapTo(&window, QPoint(0, 0)), tile->size());
    const auto& seen = shown.places[name];
    ASSERT_FALSE(seen.empty()) << name << " was never shown";
    for (const QRect& place : seen)
      EXPECT_EQ(place, settled) << name << " was shown at " << place.x() << "," << place.y() << " "
                                << place.width() << "x" << place.height() << " and then moved to "
                                << settled.x() << "," << settled.y() << " " << settled.width()
                                << "x" << settled.height();
  }
}

INSTANTIATE_TEST_SUITE_P(LanguagesAndSizes, SettingsLayoutTest,
                         testing::Combine(testing::Values("en", "fa", "ar", "tr", "zh", "es"),
                                          testing::Values(QSize(400, 760), QSize(360, 690),
                                                          QSize(400, 520))));

}  // namespace
}  // namespace app

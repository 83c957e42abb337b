/*
 * Checks the desktop services installed into a context by acting on real Qt widgets and looking at
 * the outcome: window flags and sizes, the pixels of the tray menu, native window changes and
 * lifecycle signals. Each widget test builds its own Context, installs the services with a view or
 * with null, then fetches the service it needs from that context. A replacement service has to be
 * put in before the installation, which hooks up to what it finds there. The address filter is
 * tested on its own, without opening anything.
 */
#include "app/view/platform/desktop_services.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QMenu>
#include <QWidget>

#include "app/core/context.h"
#include "app/core/utils/util_services.h"
#include "app/logic/controllers/app_lifecycle.h"
#include "app/view/platform/qt_desktop_services.h"

namespace app {
namespace {

TEST(UrlLauncherTest, OnlyWebAndMailAddressesAreOpened) {
  const std::vector<std::pair<const char*, bool>> cases = {
      {"https://orvanta.net/renew", true},
      {"http://example.com", true},
      {"HTTPS://EXAMPLE.COM/x", true},
      {"mailto:support@example.com", true},
      {"mailto:", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"ms-settings:network", false},
      {"C:\\Windows\\System32\\calc.exe", false},
      {"https://", false},
      {"", false},
      {"ftp://example.com", false},
  };
  for (const auto& [text, ok] : cases)
    EXPECT_EQ(UrlLauncher::allowed(QUrl(QString::fromUtf8(text))), ok) << text;
}

TEST(QtDesktopServicesTest, WindowManagerFixesTheWindowSize) {
  QWidget window;
  // The services are given the child view, yet the expectations are on `window`: options apply to
  // the top-level window that holds the view.
  auto* view = new QWidget(&window);
  Context c;
  installQtDesktopServices(c, view);
  auto& wm = c.get<WindowManager>();
  wm.applyOptions(WindowOptions{QSize(400, 760), true, QSize(400, 760), QSize(400, 760), false});
  wm.setMaximizable(false);
  // Shown last, because QWidget hides a window when its flags are changed through setWindowFlags.
  wm.show();
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(window.size(), QSize(400, 760));
  EXPECT_EQ(window.minimumSize(), QSize(400, 760));
  EXPECT_EQ(window.maximumSize(), QSize(400, 760));
  EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
  // A refused address is refused before it reaches the system.
  EXPECT_FALSE(c.get<UrlLauncher>().open(QUrl("file:///etc/passwd")));
}

// The ink's first and last columns on a row of `image`: where it differs from the row's ends.
std::pair<int, int> inkColumns(const QImage& image, int y) {
  // The background is sampled two pixels in, so a one-pixel frame at the edge isn't taken for it.
  const QRgb ground = image.pixel(2, y);
  int first = -1, last = -1;
  for (int x = 0; x < image.width(); ++x) {
    const QRgb p = image.pixel(x, y);
    // Faint differences, such as the soft edges of letters, are skipped: on a ground of gray 30, a
    // pixel of 70 differs by 40 and is ignored, one of 220 counts as ink.
    if (std::abs(qGray(p) - qGray(ground)) < 60) continue;
    if (first < 0) first = x;
    last = x;
  }
  // A row without ink gives {-1, -1}, which the caller tests for.
  return {first, last};
}

// The tray menu is a plain list in either direction: its texts start near the menu's start
// edge, with no empty column for check marks or icons before them.
TEST(QtDesktopServicesTest, TheTrayMenuIsAPlainListInEitherDirection) {
  for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
    SCOPED_TRACE(direction == Qt::RightToLeft ? "right to left" : "left to right");
    Context c;
    installQtDesktopServices(c, nullptr);
    c.get<TrayIcon>().setMenu({{"1", QStringLiteral("Clear the cache"), false},
                               {"2", QString(), true},
                               {"3", QStringLiteral("Exit"), false}});
    QMenu* menu = nullptr;
    // The menu isn't handed out by the service, so it is looked up by object name among the
    // application's top-level widgets.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == QLatin1String("trayMenu")) menu = qobject_cast<QMenu*>(w);
    ASSERT_NE(menu, nullptr);
    // Direction and size are set before the grab, as both decide where the texts are drawn.
    menu->setLayoutDirection(direction);
    menu->resize(menu->sizeHint());
    const QImage image = menu->grab().toImage();
    // Only the first entry is measured. Its text is the longest, so the menu's width follows it
    // and the gap at its end is little more than the margin.
    const QRect row = menu->actionGeometry(menu->actions().front());
    int first = image.width(), last = -1;
    for (int y = row.top(); y <= row.bottom(); ++y) {
      const auto [from, to] = inkColumns(image, y);
      if (from < 0) continue;
      first = std::min(first, from);
      last = std::max(last, to);
    }
    ASSERT_GE(last, 0);
    // In an image 160 wide with ink from column 14 to 145, the left gap is 14 and the right one
    // 160 - 1 - 145 = 14. Right to left, the two swap roles.
    const int startGap = direction == Qt::RightToLeft ? image.width() - 1 - last : first;
    const int endGap = direction == Qt::RightToLeft ? first : image.width() - 1 - last;
    EXPECT_LE(startGap, 20) << "start gap " << startGap << ", end gap " << endGap;
    // A column kept for check marks or icons would widen the start gap only, so nearly equal gaps
    // show there is none.
    EXPECT_LE(std::abs(startGap - endGap), 6) << "start gap " << startGap << ", end gap " << endGap;
  }
}

// Counts the native windows a widget is given after the first.
class NativeWindowCount : public QObject {
 public:
  int changes = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::WinIdChange) ++changes;
    // The base filter returns false, so the event still reaches the window.
    return QObject::eventFilter(watched, event);
  }
};

// The window stays a window of the asked type, and options that keep its type keep its native
// window (a window embedded in another program's would otherwise lose its place).
TEST(QtDesktopServicesTest, WindowOptionsKeepTheWindowAndItsNativeWindow) {
  QWidget window;
  // Forces the first native window into being before the filter is installed, so that it isn't
  // counted.
  window.winId();
  NativeWindowCount count;
  window.installEventFilter(&count);
  Context c;
  installQtDesktopServices(c, &window);
  auto& wm = c.get<WindowManager>();
  const QSize size(400, 760);
  // The steps build on each other: the first keeps the type the window already has, the second
  // turns it into a tool window, the third turns it back. Only the last two may replace the native
  // window.
  const struct {
    bool skipTaskbar;
    Qt::WindowType type;
    bool newNativeWindow;
  } steps[] = {{false, Qt::Window, false}, {true, Qt::Tool, true}, {false, Qt::Window, true}};
  for (const auto& step : steps) {
    count.changes = 0;
    wm.applyOptions(WindowOptions{size, false, size, size, step.skipTaskbar});
    wm.show();
    EXPECT_TRUE(window.isWindow()) << step.skipTaskbar;
    EXPECT_EQ(window.windowType(), step.type) << step.skipTaskbar;
    // Tested as more than zero because one replacement can raise the event more than once, for the
    // old window's end and the new one's start.
    EXPECT_EQ(count.changes > 0, step.newNativeWindow) << step.skipTaskbar;
  }
}

// Stands in for the desktop's foreground reports.
class ScriptedLifecycle final : public DesktopLifecycle {
 public:
  bool isForeground() const override { return true; }
  void setListener(std::function<void(bool)> listener) override { report = std::move(listener); }
  std::function<void(bool)> report;
};

TEST(QtDesktopServicesTest, ForegroundChangesReachTheControllersLifecycle) {
  Context c;
  // Put in before the installation, which then registers its listener here. The context owns the
  // object; the reference is kept to send reports by hand.
  auto& desktop = static_cast<ScriptedLifecycle&>(
      c.put<DesktopLifecycle>(std::make_unique<ScriptedLifecycle>()));
  installQtDesktopServices(c, nullptr);
  std::vector<AppLifecycleState> heard;
  QObject::connect(&c.get<AppLifecycle>(), &AppLifecycle::stateChanged,
                   [&](AppLifecycleState state) { heard.push_back(state); });
  // Calling an empty std::function throws, so this stops the test first if no listener was
  // registered.
  ASSERT_TRUE(desktop.report);
  desktop.report(false);
  desktop.report(true);
  // The connection is direct, so both states are already recorded, in order, when the reports
  // return.
  EXPECT_EQ(heard, (std::vector<AppLifecycleState>{AppLifecycleState::inactive,
                                                   AppLifecycleState::resumed}));
}

}  // namespace
}  // namespace app

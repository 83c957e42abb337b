#pragma once

#include <QObject>
#include <QPointer>
#include <QStackedWidget>
#include <QWidget>
#include <memory>

#include "app/view/navigation/stack_navigator.h"
#include "app/view/platform/desktop_services.h"
#include "app/view/theme/app_theme.h"

namespace app {

class Context;
class App;
class OverlayHost;

// The state of the root view, made once: listens to the window and the tray, starts the two
// configuration downloads, and builds (and rebuilds) the frame: colours, design size, theme,
// language and direction. A rebuild refreshes the existing widgets; the navigation stack and
// what the screens hold survive it.
class AppState : public QObject {
 public:
  AppState(Context& context, App& app);
  ~AppState() override;

  void build();
  const AppTheme& theme() const { return theme_; }
  StackNavigator& navigator() { return *navigator_; }

  // Tray events for the one tray listener.
  void onTrayEvent(TrayEvent event, const std::string& itemId);
  // The current tray menu's actions, by item id (set by the splash screen).
  void setTrayMenuActions(std::map<std::string, std::function<void()>> actions) {
    trayActions_ = std::move(actions);
  }

 private:
  Context& context_;
  App& app_;
  std::unique_ptr<StackNavigator> navigator_;
  AppTheme theme_;
  std::map<std::string, std::function<void()>> trayActions_;
};

// The root view: the application frame with its screens, placed in the engine's view.
class App : public QWidget {
 public:
  App(Context& context, QWidget* parent);
  ~App() override;

  AppState& state() { return *state_; }
  QStackedWidget& screens() { return *screens_; }
  // The layers over the routes: dialogs and sheets, the loading overlay, toasts.
  OverlayHost& overlays() { return *overlays_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  Context& context_;
  QStackedWidget* screens_;
  OverlayHost* overlays_ = nullptr;
  std::unique_ptr<AppState> state_;
  bool painted_ = false;
};

// The configuration downloads the root view started: how many, and how many still run (a
// download retries by itself). Lives in the Context.
struct ConfigDownloads {
  int started = 0;
  int running = 0;
};

// Values the start-up notes for the rest of the process. Lives in the Context.
struct StartValues {
  bool isWindowsOlderThan10 = false;
  bool isLandscape = false;
};

}  // namespace app

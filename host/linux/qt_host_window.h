#pragma once

#include <QWidget>
#include <memory>
#include <string>

#include "host/native_log.h"
#include "host/platform/platform.h"
#include "host/state_emitter.h"
#include "host/tunnel_control_channel.h"
#include "host/unavailable_engines.h"
#include "messaging/method_channel.h"
#include "messaging/qt/view_controller.h"

namespace host {

// The program's window where there is no Win32: a Qt top-level window in the host window's role.
// Closing hides it (the process runs on; the application's tray shows it again or exits), the
// engine's view fills it, worker threads reach the UI thread through its task queue, and it
// answers "orvanta/channeling" from the screen. The tunnel engines exist only in the Windows
// program: every connect here ends in the failed state.
class QtHostWindow : public QWidget {
 public:
  explicit QtHostWindow(messaging::EngineProject project);
  ~QtHostWindow() override;

  // Sizes and places the window (96-DPI units; Qt scales them itself), creates the engine and
  // its view, registers the plugins and the channels, arranges for the window to show after the
  // engine's first frame and starts the application. False when the engine cannot be made or
  // the application refuses to start (the program then exits with code 1).
  bool CreateAndStart(int x, int y, int width, int height);

  // After CreateAndStart made the engine: the poster the tunnel channel's workers reach the UI
  // thread with. Callable from any thread, it returns at once; it holds the engine's task queue,
  // so a task given to it once the window is gone is dropped unrun.
  UiThreadPoster UiPoster() const;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  messaging::EngineProject project_;
  std::unique_ptr<platform::Platform> platform_;
  std::unique_ptr<NativeLog> log_;
  std::unique_ptr<UnavailableEngines> engines_;
  std::unique_ptr<TunnelControlChannel> tunnel_channel_;
  std::unique_ptr<messaging::ViewController> controller_;
  std::unique_ptr<messaging::MethodChannel> screen_channel_;
};

}  // namespace host

/*
 * Hosts the engine's view in a Qt window and connects the tunnel and screen channels to it.
 * CreateAndStart builds the engine first, since the channels need its messenger and task queue,
 * and starts the application last, once both channels are in place. The window stays hidden until
 * the engine's first frame, and the destructor takes the channels down before the engine.
 */
#include "host/linux/qt_host_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <chrono>
#include <iostream>
#include <thread>

#include "host/native_log_output.h"
#include "host/window/window_process.h"

namespace host {

QtHostWindow::QtHostWindow(messaging::EngineProject project) : project_(std::move(project)) {
  setWindowTitle(QString::fromUtf8(kWindowTitle));
  setObjectName(QStringLiteral("hostWindow"));
  setAttribute(Qt::WA_QuitOnClose, false);
}

QtHostWindow::~QtHostWindow() {
  // The channel's handler goes before the messenger that carries it.
  if (tunnel_channel_) {
    // tunnel_channel_ is declared before controller_ and so is destroyed after it; without this
    // explicit detach its handler would outlast the messenger.
    tunnel_channel_->Detach();
    // The start-up clean-up may still run on its worker.
    tunnel_channel_->WaitForWorkers(std::chrono::seconds(10));
  }
  screen_channel_.reset();
  controller_.reset();
}

bool QtHostWindow::CreateAndStart(int x, int y, int width, int height) {
  move(x, y);
  resize(width, height);

  controller_ = std::make_unique<messaging::ViewController>(width, height, project_);
  // Leaving here keeps tunnel_channel_ null, which the destructor checks for.
  if (!controller_->hasEngine()) {
    std::cerr << "[orvanta/host] " << controller_->error() << std::endl;
    return false;
  }
  RegisterPlatformPlugins(controller_->plugins());

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(controller_->view());
  controller_->view()->setFocus();

  platform_ = platform::MakeDefaultPlatform();
  log_ = std::make_unique<NativeLog>(MakeNativeLogOutput(*platform_));
  engines_ = std::make_unique<UnavailableEngines>(*log_);
  tunnel_channel_ = std::make_unique<TunnelControlChannel>(
      *log_, engines_->engines(),
      [](std::chrono::milliseconds delay) { std::this_thread::sleep_for(delay); },
      NoTunnelEngines());
  tunnel_channel_->Register(controller_->hostMessenger(), UiPoster());

  controller_->SetNextFrameCallback([this] { showNormal(); });
  controller_->ForceRedraw();
  // A hidden window paints nothing: render the view once off screen for its first frame.
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (controller_ && controller_->view()) controller_->view()->grab();
      },
      Qt::QueuedConnection);

  screen_channel_ = RegisterScreenChannel(
      controller_->hostMessenger(),
      ScreenSizeSource{[] { return QGuiApplication::primaryScreen() != nullptr; },
                       []() -> std::optional<DesktopRect> {
                         // Looked up on each query, because the primary screen can change or
                         // vanish while the program runs.
                         QScreen* screen = QGuiApplication::primaryScreen();
                         if (!screen) return std::nullopt;
                         const QRect r = screen->geometry();
                         // These are the right and bottom edges in desktop coordinates: a screen
                         // at x 1920 with width 1280 gives 3200. QRect::right() would give one
                         // less.
                         return DesktopRect{r.x() + r.width(), r.y() + r.height()};
                       }});

  return controller_->RunApplication() == 0;
}

UiThreadPoster QtHostWindow::UiPoster() const {
  // Before the engine exists there is no queue to post to, so this poster drops its tasks.
  if (!controller_) return [](UiTask) {};
  return controller_->uiThread().Poster();
}

void QtHostWindow::closeEvent(QCloseEvent* event) {
  // Refusing the event keeps Qt from closing the window itself; it is only hidden, and the engine
  // runs on.
  event->ignore();
  hide();
}

}  // namespace host

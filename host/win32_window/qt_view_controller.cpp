#include "host/win32_window/qt_view_controller.h"

#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <iostream>

#include "host/win32_window/view_embedder.h"
#include "messaging/qt/view_controller.h"

namespace host {

namespace {

class QtViewController final : public EngineViewController {
 public:
  QtViewController(int width, int height, const EngineProject& project, HWND parent)
      : controller_(width, height, EngineProjectOf(project)) {
    if (!controller_.hasEngine()) {
      std::cerr << "[orvanta/host] " << controller_.error() << std::endl;
      return;
    }
    embedder_ = std::make_unique<ViewEmbedder>(controller_.view(), parent);
    // Started inside the event loop, after the window has registered its channels.
    started_ = controller_.RunApplication() == 0;
    if (!started_) std::cerr << "[orvanta/host] the application did not start" << std::endl;
  }

  bool HasEngine() const override { return started_ && embedder_ && embedder_->ViewWindow(); }
  HWND ViewWindow() const override { return embedder_ ? embedder_->ViewWindow() : nullptr; }
  messaging::BinaryMessenger& Messenger() override { return controller_.hostMessenger(); }
  messaging::PluginRegistry& Plugins() override { return controller_.plugins(); }
  void SetNextFrameCallback(std::function<void()> callback) override {
    controller_.SetNextFrameCallback(std::move(callback));
    // The host window is hidden until that frame, and a hidden window is never painted: the
    // view is rendered once off screen for it.
    QMetaObject::invokeMethod(
        controller_.view(),
        [view = QPointer<QWidget>(controller_.view())] {
          if (view) view->grab();
        },
        Qt::QueuedConnection);
  }
  void ForceRedraw() override { controller_.ForceRedraw(); }
  // Qt follows the system's font changes itself.
  void ReloadSystemFonts() override {}
  // The view follows the host window's size, visibility and state, and bounds its frame (the
  // window also moves the native child it was given, which Qt may have replaced since).
  bool HandleTopLevelWindowProc(HWND, UINT message, WPARAM wparam, LPARAM lparam,
                                LRESULT* result) override {
    return embedder_ && embedder_->HostMessage(message, wparam, lparam, result);
  }

 private:
  static messaging::EngineProject EngineProjectOf(const EngineProject& project) {
    messaging::EngineProject out;
    out.data_folder = QString::fromStdWString(project.data_folder).toStdString();
    out.app_library = "app.dll";
    out.entrypoint_arguments = project.entrypoint_arguments;
    return out;
  }

  messaging::ViewController controller_;
  std::unique_ptr<ViewEmbedder> embedder_;
  bool started_ = false;
};

}  // namespace

std::unique_ptr<EngineViewController> MakeQtViewController(int width, int height,
                                                           const EngineProject& project,
                                                           HWND parent) {
  return std::make_unique<QtViewController>(width, height, project, parent);
}

}  // namespace host

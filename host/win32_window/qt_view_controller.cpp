#include "host/win32_window/qt_view_controller.h"

#include <QEvent>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <QWindow>
#include <iostream>

#include "engine/qt/view_controller.h"

namespace host {

namespace {

// Keeps the engine's view a child of the host window: Qt makes a new native window when the
// application changes the view's window flags, and that one is placed in the host window again.
// A show asked of the view shows the host window too.
class Embedder : public QObject {
 public:
  Embedder(QWidget* view, HWND parent)
      : view_(view), parent_(QWindow::fromWinId(reinterpret_cast<WId>(parent))), host_(parent) {
    Embed();
    view_->installEventFilter(this);
  }
  ~Embedder() override {
    if (view_) view_->removeEventFilter(this);
    delete parent_;
  }

  HWND ViewWindow() const { return view_ ? reinterpret_cast<HWND>(view_->winId()) : nullptr; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == view_) {
      if (event->type() == QEvent::WinIdChange && !embedding_) {
        QMetaObject::invokeMethod(
            this, [this] { Embed(); }, Qt::QueuedConnection);
      } else if (event->type() == QEvent::Show && !embedding_ && !IsWindowVisible(host_)) {
        ShowWindow(host_, SW_SHOWNORMAL);
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  void Embed() {
    if (!view_ || !parent_) return;
    embedding_ = true;
    view_->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    view_->winId();
    if (QWindow* window = view_->windowHandle(); window && window->parent() != parent_) {
      window->setParent(parent_);
    }
    RECT client;
    GetClientRect(host_, &client);
    view_->setGeometry(0, 0, client.right - client.left, client.bottom - client.top);
    view_->show();
    embedding_ = false;
  }

  QPointer<QWidget> view_;
  QWindow* parent_;
  HWND host_;
  bool embedding_ = false;
};

class QtViewController final : public EngineViewController {
 public:
  QtViewController(int width, int height, const EngineProject& project, HWND parent)
      : controller_(width, height, EngineProjectOf(project)) {
    if (!controller_.hasEngine()) {
      std::cerr << "[orvanta/host] " << controller_.error() << std::endl;
      return;
    }
    embedder_ = std::make_unique<Embedder>(controller_.view(), parent);
    // Started inside the event loop, after the window has registered its channels.
    started_ = controller_.RunApplication() == 0;
    if (!started_) std::cerr << "[orvanta/host] the application did not start" << std::endl;
  }

  bool HasEngine() const override { return started_ && embedder_ && embedder_->ViewWindow(); }
  HWND ViewWindow() const override { return embedder_ ? embedder_->ViewWindow() : nullptr; }
  engine::BinaryMessenger& Messenger() override { return controller_.hostMessenger(); }
  engine::PluginRegistry& Plugins() override { return controller_.plugins(); }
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
  bool HandleTopLevelWindowProc(HWND, UINT, WPARAM, LPARAM, LRESULT*) override { return false; }

 private:
  static engine::EngineProject EngineProjectOf(const EngineProject& project) {
    engine::EngineProject out;
    out.data_folder = QString::fromStdWString(project.data_folder).toStdString();
    out.app_library = "app.dll";
    out.entrypoint_arguments = project.entrypoint_arguments;
    return out;
  }

  engine::ViewController controller_;
  std::unique_ptr<Embedder> embedder_;
  bool started_ = false;
};

}  // namespace

std::unique_ptr<EngineViewController> MakeQtViewController(int width, int height,
                                                           const EngineProject& project,
                                                           HWND parent) {
  return std::make_unique<QtViewController>(width, height, project, parent);
}

}  // namespace host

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

// Keeps the engine's view a child of the host window that fills its client area. To the
// application the view is its top-level window, so what it asks of that window goes to the host
// window: a move places the host window there, a resize gives it that client size, a show shows
// it. Qt makes a new native window when the application changes the view's window flags; that
// one is placed in the host window again.
class Embedder : public QObject {
 public:
  Embedder(QWidget* view, HWND parent)
      : view_(view), parent_(QWindow::fromWinId(reinterpret_cast<WId>(parent))), host_(parent) {
    Embed();
    view_->installEventFilter(this);
  }
  ~Embedder() override {
    if (view_) {
      view_->removeEventFilter(this);
      // The view's native window is a child of the host window's stand-in, which would delete
      // it with itself while the view still holds it: the view lets go of it first.
      if (QWindow* window = view_->windowHandle(); window && window->parent() == parent_) {
        view_->hide();
        window->setParent(nullptr);
      }
    }
    delete parent_;
  }

  HWND ViewWindow() const { return view_ ? reinterpret_cast<HWND>(view_->winId()) : nullptr; }

  // The view over the host window's whole client area.
  void FitToHost() {
    if (!view_) return;
    RECT client;
    GetClientRect(host_, &client);
    const double ratio = Ratio();
    const QRect wanted(0, 0, qRound((client.right - client.left) / ratio),
                       qRound((client.bottom - client.top) / ratio));
    if (view_->geometry() == wanted) return;
    fitting_ = true;
    view_->setGeometry(wanted);
    fitting_ = false;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == view_ && event->type() == QEvent::WinIdChange && !view_->internalWinId())
      Released();
    if (watched != view_ || embedding_ || fitting_) return QObject::eventFilter(watched, event);
    switch (event->type()) {
      case QEvent::WinIdChange:
        QMetaObject::invokeMethod(
            this, [this] { Embed(); }, Qt::QueuedConnection);
        break;
      case QEvent::Show:
        if (!IsWindowVisible(host_)) ShowWindow(host_, SW_SHOWNORMAL);
        break;
      case QEvent::Move:
        if (view_->pos() != QPoint(0, 0)) PlaceHost();
        break;
      case QEvent::Resize:
        SizeHost();
        break;
      default:
        break;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  double Ratio() const {
    const double ratio = view_ ? view_->devicePixelRatioF() : 1.0;
    return ratio > 0 ? ratio : 1.0;
  }

  // The view's native window is gone: a change of its window flags replaces it. Qt would make
  // the next one a child of the host window's stand-in while the widget still counts as a
  // top-level, and a widget in that state cannot be shown; so the view lets go of that parent
  // now, and is embedded again once its new native window exists. The flags the application
  // asked for are the view's only once the change is done (here they are still the old ones):
  // they go to the host window when the view is embedded again.
  void Released() {
    if (QWindow* window = view_->windowHandle(); window && window->parent())
      window->setParent(nullptr);
    if (!embedding_) flags_changed_ = true;
  }

  // The minimise and maximise buttons the application asks for, on the host window's frame.
  void ApplyButtons(Qt::WindowFlags flags) {
    LONG_PTR style = GetWindowLongPtrW(host_, GWL_STYLE);
    const LONG_PTR before = style;
    style = flags.testFlag(Qt::WindowMinimizeButtonHint) ? style | WS_MINIMIZEBOX
                                                         : style & ~LONG_PTR{WS_MINIMIZEBOX};
    style = flags.testFlag(Qt::WindowMaximizeButtonHint) ? style | WS_MAXIMIZEBOX
                                                         : style & ~LONG_PTR{WS_MAXIMIZEBOX};
    if (style == before) return;
    SetWindowLongPtrW(host_, GWL_STYLE, style);
    SetWindowPos(host_, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  }

  // The buttons on the host window's frame, as the view's window flags.
  Qt::WindowFlags HostButtons() const {
    const LONG_PTR style = GetWindowLongPtrW(host_, GWL_STYLE);
    Qt::WindowFlags flags;
    if (style & WS_MINIMIZEBOX) flags |= Qt::WindowMinimizeButtonHint;
    if (style & WS_MAXIMIZEBOX) flags |= Qt::WindowMaximizeButtonHint;
    return flags;
  }

  void Embed() {
    if (!view_ || !parent_) return;
    if (flags_changed_) {
      flags_changed_ = false;
      ApplyButtons(view_->windowFlags());
    }
    embedding_ = true;
    // The view keeps the buttons of the host window's frame among its flags, so that the
    // application asking for other buttons changes the view's flags.
    view_->setWindowFlags(Qt::Window | Qt::FramelessWindowHint | HostButtons());
    view_->winId();
    if (QWindow* window = view_->windowHandle(); window && window->parent() != parent_) {
      window->setParent(parent_);
    }
    view_->show();
    embedding_ = false;
    FitToHost();
  }

  // The view was moved as a top-level window: the host window goes there instead.
  void PlaceHost() {
    const double ratio = Ratio();
    SetWindowPos(host_, nullptr, qRound(view_->x() * ratio), qRound(view_->y() * ratio), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    QMetaObject::invokeMethod(
        this, [this] { FitToHost(); }, Qt::QueuedConnection);
  }

  // The view was given a size: the host window's client area takes it.
  void SizeHost() {
    const double ratio = Ratio();
    RECT frame{0, 0, qRound(view_->width() * ratio), qRound(view_->height() * ratio)};
    RECT client;
    GetClientRect(host_, &client);
    if (frame.right == client.right - client.left && frame.bottom == client.bottom - client.top)
      return;
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(host_, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(host_, GWL_EXSTYLE)));
    SetWindowPos(host_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }

  QPointer<QWidget> view_;
  QWindow* parent_;
  HWND host_;
  bool embedding_ = false;
  bool fitting_ = false;
  bool flags_changed_ = false;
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
  // The view follows the host window's size (the window also moves the native child it was
  // given, which Qt may have replaced since).
  bool HandleTopLevelWindowProc(HWND, UINT message, WPARAM, LPARAM, LRESULT*) override {
    if (message == WM_SIZE && embedder_) embedder_->FitToHost();
    return false;
  }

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

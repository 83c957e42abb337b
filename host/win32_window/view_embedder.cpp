#include "host/win32_window/view_embedder.h"

#include <QEvent>
#include <QMetaObject>
#include <QWidget>
#include <QWindow>
#include <QWindowStateChangeEvent>

namespace host {

ViewEmbedder::ViewEmbedder(QWidget* view, HWND host)
    : view_(view), parent_(QWindow::fromWinId(reinterpret_cast<WId>(host))), host_(host) {
  Embed();
  view_->installEventFilter(this);
}

ViewEmbedder::~ViewEmbedder() {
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

HWND ViewEmbedder::ViewWindow() const {
  return view_ ? reinterpret_cast<HWND>(view_->winId()) : nullptr;
}

void ViewEmbedder::FitToHost() {
  // A minimised window has no client area: the view keeps its size for the restore.
  if (!view_ || IsIconic(host_)) return;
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

bool ViewEmbedder::HostMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) {
  if (!view_) return false;
  switch (message) {
    case WM_SIZE:
      HostMinimised(wparam == SIZE_MINIMIZED);
      FitToHost();
      return false;
    case WM_SHOWWINDOW:
      // Shown or hidden by a call, not with an owner.
      if (lparam == 0) HostShown(wparam != 0);
      return false;
    case WM_GETMINMAXINFO:
      BoundFrame(*reinterpret_cast<MINMAXINFO*>(lparam));
      *result = 0;
      return true;
    case WM_SYSCOMMAND:
      // Without a maximise button the window is not maximised by other ways either.
      if ((wparam & 0xFFF0) == SC_MAXIMIZE &&
          !(GetWindowLongPtrW(host_, GWL_STYLE) & WS_MAXIMIZEBOX)) {
        *result = 0;
        return true;
      }
      return false;
    default:
      return false;
  }
}

bool ViewEmbedder::eventFilter(QObject* watched, QEvent* event) {
  if (watched == view_ && event->type() == QEvent::WinIdChange && !view_->internalWinId())
    Released();
  if (watched != view_ || embedding_ || fitting_ || following_host_)
    return QObject::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::WinIdChange:
      QMetaObject::invokeMethod(
          this, [this] { Embed(); }, Qt::QueuedConnection);
      break;
    case QEvent::Show:
      host_hidden_ = false;
      if (!IsWindowVisible(host_)) ShowWindow(host_, SW_SHOWNORMAL);
      ApplyResizeBorder();
      break;
    case QEvent::Hide:
      // A change of the view's window flags hides it too, until it is embedded again: only a
      // hide that stays once the events have run is the application's.
      QMetaObject::invokeMethod(
          this, [this] { HideHostUnlessReplaced(); }, Qt::QueuedConnection);
      break;
    case QEvent::WindowStateChange:
      if ((static_cast<QWindowStateChangeEvent*>(event)->oldState() & Qt::WindowMinimized) &&
          !view_->isMinimized() && IsIconic(host_))
        ShowWindow(host_, SW_RESTORE);
      break;
    case QEvent::Move:
      if (view_->pos() != QPoint(0, 0)) PlaceHost();
      break;
    case QEvent::Resize:
      SizeHost();
      ApplyResizeBorder();
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

double ViewEmbedder::Ratio() const {
  const double ratio = view_ ? view_->devicePixelRatioF() : 1.0;
  return ratio > 0 ? ratio : 1.0;
}

// The view's native window is gone: a change of its window flags replaces it. Qt would make
// the next one a child of the host window's stand-in while the widget still counts as a
// top-level, and a widget in that state cannot be shown; so the view lets go of that parent
// now, and is embedded again once its new native window exists. The flags the application
// asked for are the view's only once the change is done (here they are still the old ones):
// they go to the host window when the view is embedded again.
void ViewEmbedder::Released() {
  if (QWindow* window = view_->windowHandle(); window && window->parent())
    window->setParent(nullptr);
  if (!embedding_) flags_changed_ = true;
}

// The minimise and maximise buttons the application asks for, on the host window's frame.
void ViewEmbedder::ApplyButtons(Qt::WindowFlags flags) {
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
Qt::WindowFlags ViewEmbedder::HostButtons() const {
  const LONG_PTR style = GetWindowLongPtrW(host_, GWL_STYLE);
  Qt::WindowFlags flags;
  if (style & WS_MINIMIZEBOX) flags |= Qt::WindowMinimizeButtonHint;
  if (style & WS_MAXIMIZEBOX) flags |= Qt::WindowMaximizeButtonHint;
  return flags;
}

void ViewEmbedder::Embed() {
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
  // A view whose host window is in the tray stays hidden with it.
  if (!host_hidden_) view_->show();
  embedding_ = false;
  FitToHost();
  ApplyResizeBorder();
}

// The view was moved as a top-level window: the host window goes there instead.
void ViewEmbedder::PlaceHost() {
  const double ratio = Ratio();
  SetWindowPos(host_, nullptr, qRound(view_->x() * ratio), qRound(view_->y() * ratio), 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  QMetaObject::invokeMethod(
      this, [this] { FitToHost(); }, Qt::QueuedConnection);
}

// The view was given a size: the host window's client area takes it.
void ViewEmbedder::SizeHost() {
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

// The host window was shown or hidden (closed to the tray): the view follows, so that Qt
// counts it as the user sees it and the application's next show is a real one.
void ViewEmbedder::HostShown(bool shown) {
  host_hidden_ = !shown;
  if (embedding_ || view_->isVisible() == shown) return;
  following_host_ = true;
  if (shown)
    view_->show();
  else
    view_->hide();
  following_host_ = false;
}

// The host window was minimised or restored: the view's state says so, so that the
// application's restore of a minimised window reaches it.
void ViewEmbedder::HostMinimised(bool minimised) {
  const Qt::WindowStates state = view_->windowState();
  const Qt::WindowStates wanted =
      minimised ? state | Qt::WindowMinimized : state & ~Qt::WindowStates(Qt::WindowMinimized);
  if (wanted == state) return;
  following_host_ = true;
  // Only the view's own record: its native window is a child and is never minimised.
  view_->overrideWindowState(wanted);
  following_host_ = false;
}

void ViewEmbedder::HideHostUnlessReplaced() {
  if (!view_ || !view_->isHidden() || flags_changed_ || !IsWindowVisible(host_)) return;
  host_hidden_ = true;
  ShowWindow(host_, SW_HIDE);
}

// The application fixes the window's size by making its smallest and largest sizes one.
bool ViewEmbedder::FixedSize() const {
  return view_ && view_->minimumSize() == view_->maximumSize();
}

// A window of fixed size has no resize border; its client area keeps its size.
void ViewEmbedder::ApplyResizeBorder() {
  if (!view_ || IsIconic(host_)) return;
  const LONG_PTR style = GetWindowLongPtrW(host_, GWL_STYLE);
  const LONG_PTR wanted = FixedSize() ? style & ~LONG_PTR{WS_THICKFRAME} : style | WS_THICKFRAME;
  if (wanted == style) return;
  RECT frame;
  GetClientRect(host_, &frame);
  SetWindowLongPtrW(host_, GWL_STYLE, wanted);
  AdjustWindowRectEx(&frame, static_cast<DWORD>(wanted), FALSE,
                     static_cast<DWORD>(GetWindowLongPtrW(host_, GWL_EXSTYLE)));
  SetWindowPos(host_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

// The host window's frame size for a view (client area) of `view_size`.
SIZE ViewEmbedder::FrameFor(const QSize& view_size) const {
  const double ratio = Ratio();
  RECT frame{0, 0, qRound(view_size.width() * ratio), qRound(view_size.height() * ratio)};
  AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(host_, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongPtrW(host_, GWL_EXSTYLE)));
  return {frame.right - frame.left, frame.bottom - frame.top};
}

// The view's smallest and largest sizes as the host window's, for a drag of its border and a
// maximise.
void ViewEmbedder::BoundFrame(MINMAXINFO& limits) const {
  const QSize smallest = view_->minimumSize();
  const QSize largest = view_->maximumSize();
  const SIZE low = FrameFor(smallest);
  if (smallest.width() > 0)
    limits.ptMinTrackSize.x = std::max<LONG>(limits.ptMinTrackSize.x, low.cx);
  if (smallest.height() > 0)
    limits.ptMinTrackSize.y = std::max<LONG>(limits.ptMinTrackSize.y, low.cy);
  // Qt's largest size is its "no limit" unless the application set one.
  const SIZE high = FrameFor(largest.boundedTo(QSize(1 << 15, 1 << 15)));
  if (largest.width() < QWIDGETSIZE_MAX) limits.ptMaxTrackSize.x = limits.ptMaxSize.x = high.cx;
  if (largest.height() < QWIDGETSIZE_MAX) limits.ptMaxTrackSize.y = limits.ptMaxSize.y = high.cy;
}

}  // namespace host

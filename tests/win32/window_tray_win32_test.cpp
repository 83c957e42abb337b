// The host window as a Windows user meets it, under wine with a display, with the engine's view
// in it: closed with its X it hides to the tray and the tray brings it back; minimised, the tray
// restores it; the tray's "hide" hides the whole window; a frame whose size the application fixed
// keeps that size through a drag of its border and a maximise.
#include <QSize>

#include "tests/win32/embedded_view_fixture.h"

namespace host {
namespace {

// What the application's tray does with its window (the view's window), as its desktop services
// ask: the menu's "show" restores a minimised window, shows it and brings it forward; a click on
// the icon restores and shows it.
void TrayShow(QWidget* window, bool focus) {
  if (window->isMinimized()) window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
  window->show();
  if (focus) {
    window->raise();
    window->activateWindow();
  }
}

const struct TrayWay {
  const char* name;
  bool focus;
} kTrayWays[] = {{"the menu's show", true}, {"a click on the icon", false}};

class WindowTrayWin32Test : public EmbeddedViewTest {
 protected:
  // Shown, not minimised, with the view in it filling its client area.
  bool Restored() const {
    if (!IsWindowVisible(host_) || IsIconic(host_) || !Embedded(view_, host_)) return false;
    RECT client;
    GetClientRect(host_, &client);
    const double ratio = view_->devicePixelRatioF();
    return view_->size() == QSize(qRound((client.right - client.left) / ratio),
                                  qRound((client.bottom - client.top) / ratio));
  }

  // As the application fixes its window's size: smallest, largest and size at once, and no
  // maximise button.
  void FixSize(const QSize& size) {
    QWidget* window = view_->window();
    window->setMinimumSize(size);
    window->setMaximumSize(size);
    window->resize(size);
    window->setWindowFlag(Qt::WindowMaximizeButtonHint, false);
  }

  QSize ClientSize() const {
    RECT client;
    GetClientRect(host_, &client);
    return {client.right - client.left, client.bottom - client.top};
  }

  // A drag with the left button from the frame's bottom-right corner, `by` pixels right and down.
  // The press reaches the window as the system hands it one: the window's own hit test of the
  // point, then the press with its answer (wine puts no frame under the X pointer where no window
  // manager runs); the pointer's move and release come from the mouse. Returns once the drag's
  // input has been taken.
  void DragCorner(int by) {
    RECT frame;
    GetWindowRect(host_, &frame);
    const POINT from{frame.right - 2, frame.bottom - 2};
    const POINT to{from.x + by, from.y + by};
    ASSERT_TRUE(SetCursorPos(from.x, from.y));
    const LPARAM at = MAKELPARAM(from.x, from.y);
    const LRESULT hit = SendMessageW(host_, WM_NCHITTEST, 0, at);
    INPUT inputs[2] = {};
    for (INPUT& input : inputs) {
      input.type = INPUT_MOUSE;
      input.mi.dx = MulDiv(to.x, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
      input.mi.dy = MulDiv(to.y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
      input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    }
    inputs[1].mi.dwFlags |= MOUSEEVENTF_LEFTUP;
    PostMessageW(host_, WM_NCLBUTTONDOWN, static_cast<WPARAM>(hit), at);
    // The window holds the mouse from the press on, as the drag will: the moves are its.
    SetCapture(host_);
    ASSERT_EQ(SendInput(2, inputs, sizeof(INPUT)), 2u);
    ASSERT_TRUE(
        RunEventsUntil([] { return HIWORD(GetQueueStatus(QS_MOUSE | QS_POSTMESSAGE)) == 0; }));
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  }
};

TEST_F(WindowTrayWin32Test, ClosedWithItsXTheWindowComesBackFromTheTray) {
  for (const auto& way : kTrayWays) {
    SCOPED_TRACE(way.name);
    // The frame's X.
    SendMessageW(host_, WM_SYSCOMMAND, SC_CLOSE, 0);
    ASSERT_TRUE(RunEventsUntil([this] { return !IsWindowVisible(host_); }));
    TrayShow(view_->window(), way.focus);
    EXPECT_TRUE(RunEventsUntil([this] { return Restored(); }));
  }
}

TEST_F(WindowTrayWin32Test, AMinimisedWindowIsRestoredByTheTray) {
  for (const auto& way : kTrayWays) {
    SCOPED_TRACE(way.name);
    // The frame's minimise button.
    SendMessageW(host_, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    ASSERT_TRUE(RunEventsUntil([this] { return IsIconic(host_) != FALSE; }));
    TrayShow(view_->window(), way.focus);
    EXPECT_TRUE(RunEventsUntil([this] { return Restored(); }));
  }
}

TEST_F(WindowTrayWin32Test, TheTraysHideHidesTheWholeWindow) {
  // The menu's "hide" hides the application's window.
  view_->window()->hide();
  EXPECT_TRUE(RunEventsUntil([this] { return !IsWindowVisible(host_); }));
  TrayShow(view_->window(), true);
  EXPECT_TRUE(RunEventsUntil([this] { return Restored(); }));
}

TEST_F(WindowTrayWin32Test, AFixedSizeKeepsItsSizeThroughADragAndAMaximise) {
  const QSize fixed(380, 700);
  FixSize(fixed);
  const double ratio = view_->devicePixelRatioF();
  const QSize client(qRound(fixed.width() * ratio), qRound(fixed.height() * ratio));
  ASSERT_TRUE(RunEventsUntil([&] { return ClientSize() == client && Restored(); }));
  // No border to drag.
  EXPECT_EQ(GetWindowLongPtrW(host_, GWL_STYLE) & WS_THICKFRAME, 0);
  RECT before;
  GetWindowRect(host_, &before);

  DragCorner(200);
  SendMessageW(host_, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  QCoreApplication::processEvents(QEventLoop::AllEvents);

  RECT after;
  GetWindowRect(host_, &after);
  EXPECT_EQ(after.right - after.left, before.right - before.left);
  EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);
  EXPECT_FALSE(IsZoomed(host_));
  EXPECT_EQ(ClientSize(), client);
  EXPECT_EQ(view_->size(), fixed);
}

TEST_F(WindowTrayWin32Test, AFrameTheApplicationLeavesResizableFollowsADragDownToItsSmallest) {
  QWidget* window = view_->window();
  const QSize smallest(200, 300);
  window->setMinimumSize(smallest);
  window->setMaximumSize(QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
  window->resize(QSize(380, 700));
  ASSERT_TRUE(RunEventsUntil(
      [this] { return (GetWindowLongPtrW(host_, GWL_STYLE) & WS_THICKFRAME) && Restored(); }));
  const QSize before = ClientSize();

  DragCorner(100);
  EXPECT_TRUE(RunEventsUntil([&] {
    return ClientSize().width() > before.width() && ClientSize().height() > before.height() &&
           Restored();
  }));

  // Far inwards: the frame stops at the application's smallest size.
  DragCorner(-600);
  const double ratio = view_->devicePixelRatioF();
  EXPECT_TRUE(RunEventsUntil([&] { return Restored(); }));
  EXPECT_EQ(ClientSize(),
            QSize(qRound(smallest.width() * ratio), qRound(smallest.height() * ratio)));
}

}  // namespace
}  // namespace host

int main(int argc, char** argv) { return host::RunEmbeddedViewTests(argc, argv); }

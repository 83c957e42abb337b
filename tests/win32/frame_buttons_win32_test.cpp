// The engine's view in the Windows host window, under wine with a display: the minimise and
// maximise buttons the application asks of its window (the view's window flags) appear on the
// host window's frame, and the view stays a child of the host window through each change of its
// flags, which makes Qt replace the view's native window.
#include <windows.h>
// After windows.h.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QWidget>
#include <chrono>
#include <functional>
#include <iostream>
#include <memory>
#include <string>

#include "host/win32_window/host_window.h"
#include "host/win32_window/qt_view_controller.h"

namespace host {
namespace {

using namespace std::chrono_literals;

// The folder of this program: the stand-in application library is in "data" beside it.
std::wstring ProgramFolder() {
  wchar_t path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, length);
  return folder.substr(0, folder.find_last_of(L'\\'));
}

// Runs Qt's events (and with them the thread's window messages) until the condition holds or
// the time is up.
bool RunEventsUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 10s) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  }
  return true;
}

// The view's native window, without making one.
HWND NativeWindowOf(QWidget* view) { return reinterpret_cast<HWND>(view->internalWinId()); }

// The view shown as the host window's child.
bool Embedded(QWidget* view, HWND host) {
  const HWND native = NativeWindowOf(view);
  return native && GetAncestor(native, GA_PARENT) == host && view->isVisible() &&
         IsWindowVisible(native);
}

struct Buttons {
  bool minimise;
  bool maximise;
};

class FrameButtonsWin32Test : public ::testing::Test {
 protected:
  void SetUp() override {
    // The application library's own libraries are this program's, beside it.
    SetDllDirectoryW(ProgramFolder().c_str());
    EngineProject project{ProgramFolder() + L"\\data", {}};
    // As the program makes its window: the view controller is given the host window's handle.
    window_ = std::make_unique<HostWindow>(
        project,
        [this](int width, int height, const EngineProject& engine_project) {
          return MakeQtViewController(width, height, engine_project, window_->GetHandle());
        },
        nullptr);
    window_->SetInstanceMutexName(L"orvanta.test.frame_buttons");
    ASSERT_TRUE(window_->CreateOrActivate(L"Orvanta", {10, 10}, {360, 690}));
    host_ = window_->GetHandle();
    for (QWidget* widget : QApplication::allWidgets()) {
      if (widget->objectName() == QLatin1String("engineView")) view_ = widget;
    }
    ASSERT_NE(view_, nullptr);
    // The host window is shown with the view's first frame.
    ASSERT_TRUE(
        RunEventsUntil([this] { return IsWindowVisible(host_) && Embedded(view_, host_); }));
  }
  // The window goes as the program's does at its end, view and all: a crash here fails the run.
  void TearDown() override { window_.reset(); }

  Buttons FrameButtons() const {
    const LONG_PTR style = GetWindowLongPtrW(host_, GWL_STYLE);
    return {(style & WS_MINIMIZEBOX) != 0, (style & WS_MAXIMIZEBOX) != 0};
  }

  std::unique_ptr<HostWindow> window_;
  HWND host_ = nullptr;
  QWidget* view_ = nullptr;
};

TEST_F(FrameButtonsWin32Test, TheButtonsTheApplicationAsksForAreOnTheHostWindowsFrame) {
  const struct {
    const char* name;
    Buttons asked;
  } cases[] = {
      {"both", {true, true}},
      {"minimise only", {true, false}},
      {"none", {false, false}},
      {"both again", {true, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // As the application's window manager asks, one call after the other, on the view's window.
    QWidget* window = view_->window();
    window->setWindowFlag(Qt::WindowMaximizeButtonHint, c.asked.maximise);
    window->setWindowFlag(Qt::WindowMinimizeButtonHint, c.asked.minimise);
    // The replaced native window is embedded again from the event loop; what is still queued
    // then runs, and the view must still be in place after it.
    ASSERT_TRUE(RunEventsUntil([this] { return Embedded(view_, host_); }));
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    EXPECT_TRUE(Embedded(view_, host_));
    EXPECT_EQ(FrameButtons().minimise, c.asked.minimise);
    EXPECT_EQ(FrameButtons().maximise, c.asked.maximise);
    // The host window keeps its title bar: only the two buttons follow the application.
    EXPECT_EQ(GetWindowLongPtrW(host_, GWL_STYLE) & WS_CAPTION, WS_CAPTION);
  }
}

}  // namespace
}  // namespace host

int main(int argc, char** argv) {
  // Without a display driver wine makes no windows at all.
  HWND probe = CreateWindowExW(0, L"STATIC", L"probe", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                               nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!probe) {
    std::cout << "SKIPPED: wine has no display here (run under Xvfb)" << std::endl;
    return 0;
  }
  DestroyWindow(probe);
  QApplication application(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

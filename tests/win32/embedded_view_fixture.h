#pragma once

// The Windows host window as the program makes it, with the real view controller and the
// stand-in application library (data/app.dll beside the test), under wine with a display.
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

// The folder of this program: the stand-in application library is in "data" beside it.
inline std::wstring ProgramFolder() {
  wchar_t path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, length);
  return folder.substr(0, folder.find_last_of(L'\\'));
}

// Runs Qt's events (and with them the thread's window messages) until the condition holds or
// the time is up: a bound for a condition that never comes, generous for wine on a loaded
// machine.
inline bool RunEventsUntil(const std::function<bool()>& done,
                           std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  }
  return true;
}

// The view's native window, without making one.
inline HWND NativeWindowOf(QWidget* view) { return reinterpret_cast<HWND>(view->internalWinId()); }

// The view shown as the host window's child.
inline bool Embedded(QWidget* view, HWND host) {
  const HWND native = NativeWindowOf(view);
  return native && GetAncestor(native, GA_PARENT) == host && view->isVisible() &&
         IsWindowVisible(native);
}

class EmbeddedViewTest : public ::testing::Test {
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
    // The single-instance name stays taken for the process: one for each test.
    const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    window_->SetInstanceMutexName(L"orvanta.test." + std::wstring(test.begin(), test.end()));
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

  std::unique_ptr<HostWindow> window_;
  HWND host_ = nullptr;
  QWidget* view_ = nullptr;
};

// The test program's entry: without a display driver wine makes no windows at all.
inline int RunEmbeddedViewTests(int argc, char** argv) {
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

}  // namespace host

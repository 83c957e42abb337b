#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <string>

namespace host {

// The program's top-level window: single instance by a named mutex, DPI-scaled creation, the
// system's light or dark title bar, and a close that only hides.
class Win32Window {
 public:
  struct Point {
    int x;
    int y;
  };
  struct Size {
    int width;
    int height;
  };
  // The DPI of the monitor nearest a point (the engine's query); 96 when it cannot tell.
  using DpiQuery = std::function<unsigned(POINT)>;

  Win32Window();
  virtual ~Win32Window();
  Win32Window(const Win32Window&) = delete;
  Win32Window& operator=(const Win32Window&) = delete;

  // Origin and size in 96-DPI units. False when another instance runs (its window is shown
  // and brought to the front) or the window cannot be made.
  bool CreateOrActivate(const std::wstring& title, const Point& origin, const Size& size);

  void SetQuitWhenClosed(bool quit_when_closed) { quit_when_closed_ = quit_when_closed; }
  void AttachContent(HWND content);
  void ShowNormal();
  void DestroyNativeWindow();
  static void ApplySystemTheme(HWND window);
  static LRESULT CALLBACK StaticWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

  HWND GetHandle() const { return window_handle_; }
  void SetDpiQuery(DpiQuery query) { dpi_query_ = std::move(query); }
  // For tests that make several windows in one process; the program keeps kMutexName.
  void SetInstanceMutexName(std::wstring name) { mutex_name_ = std::move(name); }

  static constexpr const wchar_t* kWindowClassName = L"HOST_RUNNER_WIN32_WINDOW";
  static constexpr const wchar_t* kMutexName = L"my.mutex.name";

 protected:
  virtual LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  virtual bool OnWindowCreated() { return true; }
  virtual void OnWindowDestroyed() {}

 private:
  bool quit_when_closed_ = false;
  std::atomic<HWND> window_handle_{nullptr};
  HWND child_content_ = nullptr;
  DpiQuery dpi_query_;
  std::wstring mutex_name_ = kMutexName;
};

// The DPI of the monitor nearest the point, from the system (per-monitor where it can tell).
unsigned MonitorDpiAt(POINT point);

}  // namespace host

/*
 * Makes the program's top-level window, or brings the running instance's window forward when the
 * named mutex already exists. Creation passes the object to StaticWindowProc, which stores it in
 * the window's user data at WM_NCCREATE; later messages reach HandleMessage through that pointer.
 * DestroyNativeWindow cuts this link before it destroys the window. The window class is shared by
 * the process: registered when first needed, dropped with the last object. Functions of shcore,
 * user32 and dwmapi are looked up at run time, so a system without them gets a fallback or goes
 * without the feature.
 */
#include "host/win32_window/win32_window.h"

#include "host/window/window_process.h"

namespace host {

namespace {

// Process-wide: live Win32Window objects and whether the class is registered.
int g_live_windows = 0;
bool g_class_registered = false;

constexpr DWORD kImmersiveDarkMode = 20;  // DWMWA_USE_IMMERSIVE_DARK_MODE
constexpr UINT kDwmColorizationColorChanged = 0x0320;
constexpr UINT kDpiChanged = 0x02E0;

}  // namespace

// Tries three sources in turn: the monitor's DPI from shcore, the screen's from a device context,
// then 96. Zero in `dpi` means nothing was learned, so a missing DLL, a missing function and a
// failed call all lead to the next source.
unsigned MonitorDpiAt(POINT point) {
  HMONITOR monitor = MonitorFromPoint(point, MONITOR_DEFAULTTONEAREST);
  HMODULE shcore = LoadLibraryW(L"shcore.dll");
  unsigned dpi = 0;
  if (shcore && monitor) {
    using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
    auto get = reinterpret_cast<GetDpiForMonitorFn>(
        reinterpret_cast<void*>(GetProcAddress(shcore, "GetDpiForMonitor")));
    UINT x = 0, y = 0;
    if (get && SUCCEEDED(get(monitor, 0 /* effective */, &x, &y))) dpi = x;
  }
  if (shcore) FreeLibrary(shcore);
  if (dpi == 0) {
    HDC screen = GetDC(nullptr);
    if (screen) {
      dpi = static_cast<unsigned>(GetDeviceCaps(screen, LOGPIXELSX));
      ReleaseDC(nullptr, screen);
    }
  }
  return dpi ? dpi : 96;
}

Win32Window::Win32Window() { ++g_live_windows; }

Win32Window::~Win32Window() {
  // Lowered first, so that DestroyNativeWindow sees zero for the last object and unregisters the
  // class. Called from here, it runs the base OnWindowDestroyed, not a derived override.
  --g_live_windows;
  DestroyNativeWindow();
}

bool Win32Window::CreateOrActivate(const std::wstring& title, const Point& origin,
                                   const Size& size) {
  HANDLE mutex = CreateMutexW(nullptr, TRUE, mutex_name_.c_str());
  // Read at once, as a later API call may overwrite it. An existing mutex still yields a valid
  // handle, so the handle alone does not tell.
  const bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
  HWND other = FindWindowW(nullptr, host::kWindowTitleWide);
  if (existed) {
    if (other) {
      WINDOWPLACEMENT placement{};
      placement.length = sizeof(placement);
      GetWindowPlacement(other, &placement);
      int show = SW_SHOWNORMAL;
      if (placement.showCmd == SW_SHOWMINIMIZED)
        show = SW_RESTORE;
      else if (placement.showCmd == SW_SHOWMAXIMIZED)
        show = SW_SHOWMAXIMIZED;
      ShowWindow(other, show);
      SetWindowPos(other, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
      SetForegroundWindow(other);
    }
    if (mutex) CloseHandle(mutex);
    return false;
  }
  // The handle stays open for the life of the process, so the name exists while it runs.
  if (mutex) ReleaseMutex(mutex);

  // Runs on a first call too, when there is no window yet: an OnWindowDestroyed override must
  // accept having nothing to undo.
  DestroyNativeWindow();

  if (!g_class_registered) {
    WNDCLASSW window_class{};
    window_class.style = CS_HREDRAW | CS_VREDRAW;
    window_class.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    window_class.hIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(101));
    window_class.hbrBackground = nullptr;
    window_class.lpszMenuName = nullptr;
    window_class.lpfnWndProc = Win32Window::StaticWindowProc;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = kWindowClassName;
    RegisterClassW(&window_class);
    g_class_registered = true;
  }

  const POINT target{static_cast<LONG>(origin.x), static_cast<LONG>(origin.y)};
  const unsigned dpi = dpi_query_ ? dpi_query_(target) : MonitorDpiAt(target);
  // The unscaled origin picks the monitor, whose DPI then scales all four values: at 144 DPI,
  // origin 10,10 and size 360 by 690 become 15,15 and 540 by 1035.
  const PixelRect scaled = ScaleWindowRect(origin.x, origin.y, size.width, size.height, dpi);

  HWND window = CreateWindowExW(0, kWindowClassName, title.c_str(), WS_OVERLAPPEDWINDOW, scaled.x,
                                scaled.y, scaled.width, scaled.height, nullptr, nullptr,
                                GetModuleHandleW(nullptr), this);
  if (!window) return false;
  ApplySystemTheme(window);
  return OnWindowCreated();
}

LRESULT CALLBACK Win32Window::StaticWindowProc(HWND window, UINT message, WPARAM wparam,
                                               LPARAM lparam) {
  // The handle is stored here, before CreateWindowExW returns, so that GetHandle already works for
  // the messages sent during creation. Messages that come before this one find no pointer and get
  // the default handling.
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
    auto* self = static_cast<Win32Window*>(create->lpCreateParams);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    if (HMODULE user32 = LoadLibraryW(L"User32.dll")) {
      using EnableFn = BOOL(WINAPI*)(HWND);
      auto enable = reinterpret_cast<EnableFn>(
          reinterpret_cast<void*>(GetProcAddress(user32, "EnableNonClientDpiScaling")));
      if (enable) enable(window);
      FreeLibrary(user32);
    }
    if (self) self->window_handle_ = window;
    return DefWindowProcW(window, message, wparam, lparam);
  }
  if (auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(window, GWLP_USERDATA)))
    return self->HandleMessage(window, message, wparam, lparam);
  return DefWindowProcW(window, message, wparam, lparam);
}

LRESULT Win32Window::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_DESTROY:
      // Cleared first, so that DestroyNativeWindow runs its hook but does not destroy this window
      // a second time. A window ended by DestroyNativeWindow never gets here, its user data being
      // zero by then, and so posts no quit message.
      window_handle_ = nullptr;
      DestroyNativeWindow();
      if (quit_when_closed_) PostQuitMessage(0);
      return 0;
    case kDpiChanged: {
      // The system's suggested rectangle for the new DPI; the change of size comes back as
      // WM_SIZE, which refits the content.
      const auto* suggested = reinterpret_cast<const RECT*>(lparam);
      SetWindowPos(window, nullptr, suggested->left, suggested->top,
                   suggested->right - suggested->left, suggested->bottom - suggested->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_SIZE:
      // A minimised window has no client area; the content keeps its size for the restore.
      if (child_content_ && wparam != SIZE_MINIMIZED) {
        RECT client;
        GetClientRect(window, &client);
        MoveWindow(child_content_, client.left, client.top, client.right - client.left,
                   client.bottom - client.top, TRUE);
      }
      return 0;
    case WM_ACTIVATE:
      // The default handling would give the keyboard focus to the frame instead of the content.
      if (child_content_) SetFocus(child_content_);
      return 0;
    case WM_CLOSE:
      // Only hidden: the tray menu shows the window again or ends the program.
      ShowWindow(window, SW_HIDE);
      return 0;
    case kDwmColorizationColorChanged:
      ApplySystemTheme(window);
      return 0;
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

void Win32Window::DestroyNativeWindow() {
  OnWindowDestroyed();
  if (window_handle_) {
    HWND handle = window_handle_.exchange(nullptr);
    // The window procedure must not reach this object once it is going away.
    SetWindowLongPtrW(handle, GWLP_USERDATA, 0);
    DestroyWindow(handle);
  }
  // A class can be unregistered only when none of its windows is left, so this waits for the last
  // object's destructor.
  if (g_live_windows == 0 && g_class_registered) {
    UnregisterClassW(kWindowClassName, GetModuleHandleW(nullptr));
    g_class_registered = false;
  }
}

void Win32Window::ApplySystemTheme(HWND window) {
  DWORD light = 1;
  DWORD size = sizeof(light);
  const LSTATUS read = RegGetValueW(
      HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
      L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &light, &size);
  // Without a readable setting the title bar stays as it is; a value of 0 means dark.
  if (read != ERROR_SUCCESS) return;
  HMODULE dwm = LoadLibraryW(L"dwmapi.dll");
  if (!dwm) return;
  using SetAttributeFn = HRESULT(WINAPI*)(HWND, DWORD, LPCVOID, DWORD);
  auto set = reinterpret_cast<SetAttributeFn>(
      reinterpret_cast<void*>(GetProcAddress(dwm, "DwmSetWindowAttribute")));
  if (set) {
    const BOOL dark = light == 0 ? TRUE : FALSE;
    set(window, kImmersiveDarkMode, &dark, sizeof(dark));
  }
  FreeLibrary(dwm);
}

// Needs a window already created: with a null handle SetParent would make the content a child of
// the desktop. Later changes of size are followed in WM_SIZE.
void Win32Window::AttachContent(HWND content) {
  child_content_ = content;
  SetParent(content, window_handle_);
  RECT client;
  GetClientRect(window_handle_, &client);
  MoveWindow(content, client.left, client.top, client.right - client.left,
             client.bottom - client.top, TRUE);
  SetFocus(content);
}

void Win32Window::ShowNormal() {
  if (window_handle_) ShowWindow(window_handle_, SW_SHOWNORMAL);
}

}  // namespace host

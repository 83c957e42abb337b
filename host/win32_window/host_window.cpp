#include "host/win32_window/host_window.h"

#include "host/window/window_process.h"

namespace host {

HostWindow::HostWindow(EngineProject project, ViewControllerFactory make_controller,
                       ChannelRegistration register_tunnel_channel)
    : project_(std::move(project)),
      make_controller_(std::move(make_controller)),
      register_tunnel_channel_(std::move(register_tunnel_channel)) {}

HostWindow::~HostWindow() {
  {
    std::lock_guard lock(task_mutex_);
    tasks_.clear();
  }
  screen_channel_.reset();
  controller_.reset();
}

bool HostWindow::OnWindowCreated() {
  if (!Win32Window::OnWindowCreated()) return false;
  RECT frame;
  GetClientRect(GetHandle(), &frame);
  controller_ = make_controller_ ? make_controller_(frame.right - frame.left,
                                                   frame.bottom - frame.top, project_)
                                 : nullptr;
  if (!controller_ || !controller_->HasEngine() || !controller_->ViewWindow()) return false;
  RegisterPlatformPlugins(controller_->Plugins());
  AttachContent(controller_->ViewWindow());
  if (register_tunnel_channel_) {
    register_tunnel_channel_(controller_->Messenger(),
                             [this](std::function<void()> task) { PostToUiThread(std::move(task)); });
  }
  controller_->SetNextFrameCallback([this] { ShowNormal(); });
  controller_->ForceRedraw();
  screen_channel_ = RegisterScreenChannel(
      controller_->Messenger(),
      ScreenSizeSource{[] { return GetDesktopWindow() != nullptr; },
                       []() -> std::optional<DesktopRect> {
                         RECT rect;
                         if (!GetWindowRect(GetDesktopWindow(), &rect)) return std::nullopt;
                         return DesktopRect{rect.right, rect.bottom};
                       }});
  return true;
}

LRESULT HostWindow::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (controller_) {
    LRESULT result = 0;
    if (controller_->HandleTopLevelWindowProc(window, message, wparam, lparam, &result))
      return result;
  }
  switch (message) {
    case WM_FONTCHANGE:
      if (controller_) controller_->ReloadSystemFonts();
      break;
    case kRunTasksMessage:
      RunQueuedUiTasks();
      return 0;
  }
  return Win32Window::HandleMessage(window, message, wparam, lparam);
}

void HostWindow::OnWindowDestroyed() {
  {
    std::lock_guard lock(task_mutex_);
    tasks_.clear();
  }
  screen_channel_.reset();
  controller_.reset();
}

void HostWindow::PostToUiThread(std::function<void()> task) {
  {
    std::lock_guard lock(task_mutex_);
    tasks_.push_back(std::move(task));
  }
  if (HWND handle = GetHandle()) PostMessageW(handle, kRunTasksMessage, 0, 0);
}

void HostWindow::RunQueuedUiTasks() {
  std::list<std::function<void()>> taken;
  {
    std::lock_guard lock(task_mutex_);
    taken.swap(tasks_);
  }
  for (auto& task : taken) task();
}

}  // namespace host

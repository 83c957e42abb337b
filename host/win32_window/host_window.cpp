/*
 * Ties the engine's view to a native window. Creation makes the task queue, then the controller,
 * then registers plugins and channels on it; the window is shown with the first frame. A message
 * goes to the engine first, then to the cases here, then to the base class. Teardown stops the
 * queue, drops the screen channel and releases the controller last, since the channel was
 * registered on its messenger.
 */
#include "host/win32_window/host_window.h"

#include "host/window/window_process.h"

namespace host {

HostWindow::HostWindow(EngineProject project, ViewControllerFactory make_controller,
                       ChannelRegistration register_tunnel_channel)
    : project_(std::move(project)),
      make_controller_(std::move(make_controller)),
      register_tunnel_channel_(std::move(register_tunnel_channel)) {}

// Repeats the teardown of OnWindowDestroyed, because the base destructor can no longer reach that
// override. A second pass finds everything empty and does nothing.
HostWindow::~HostWindow() {
  ShutDownTasks();
  screen_channel_.reset();
  controller_.reset();
}

// Resetting the pointer alone would not end the queue, as posters share it; Shutdown does.
void HostWindow::ShutDownTasks() {
  if (!tasks_) return;
  tasks_->Shutdown();
  tasks_.reset();
}

bool HostWindow::OnWindowCreated() {
  if (!Win32Window::OnWindowCreated()) return false;
  tasks_ = std::make_shared<messaging::UiTaskQueue>();
  // The wake-up never outlives the queue's shutdown, which comes before the window goes.
  tasks_->SetWaker([handle = GetHandle()] { PostMessageW(handle, kRunTasksMessage, 0, 0); });
  RECT frame;
  GetClientRect(GetHandle(), &frame);
  controller_ = make_controller_
                    ? make_controller_(frame.right - frame.left, frame.bottom - frame.top, project_)
                    : nullptr;
  // Fails before any plugin or channel is registered on an unusable controller.
  if (!controller_ || !controller_->HasEngine() || !controller_->ViewWindow()) return false;
  RegisterPlatformPlugins(controller_->Plugins());
  AttachContent(controller_->ViewWindow());
  if (register_tunnel_channel_) {
    // The poster captures the queue and not `this`, so it may outlive the window.
    register_tunnel_channel_(
        controller_->Messenger(),
        [tasks = tasks_](std::function<void()> task) { tasks->Post(std::move(task)); });
  }
  // Set before the redraw is requested, so that the resulting frame finds the callback in place.
  controller_->SetNextFrameCallback([this] { ShowNormal(); });
  controller_->ForceRedraw();
  screen_channel_ = RegisterScreenChannel(
      controller_->Messenger(), ScreenSizeSource{[] { return GetDesktopWindow() != nullptr; },
                                                 []() -> std::optional<DesktopRect> {
                                                   RECT rect;
                                                   if (!GetWindowRect(GetDesktopWindow(), &rect))
                                                     return std::nullopt;
                                                   // The desktop window starts at 0,0, so right and
                                                   // bottom are its width and height.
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
      // Goes on to the base class, which still sees the font change.
      break;
    case kRunTasksMessage:
      // Held here: a task may destroy the window, and with it the window's reference.
      if (const auto tasks = tasks_) tasks->RunQueued();
      return 0;
  }
  return Win32Window::HandleMessage(window, message, wparam, lparam);
}

void HostWindow::OnWindowDestroyed() {
  ShutDownTasks();
  screen_channel_.reset();
  controller_.reset();
}

}  // namespace host

#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/win32_window/win32_window.h"
#include "messaging/binary_messenger.h"
#include "messaging/method_channel.h"
#include "messaging/plugin_registry.h"
#include "messaging/ui_task_queue.h"

namespace host {

// The engine project: the folder "data" next to the program (the application library and its
// assets) and the arguments handed to the application's entry.
struct EngineProject {
  std::wstring data_folder;
  std::vector<std::string> entrypoint_arguments;
};

// What the window needs of the engine's view controller.
class EngineViewController {
 public:
  virtual ~EngineViewController() = default;
  virtual bool HasEngine() const = 0;
  virtual HWND ViewWindow() const = 0;
  virtual messaging::BinaryMessenger& Messenger() = 0;
  virtual messaging::PluginRegistry& Plugins() = 0;
  virtual void SetNextFrameCallback(std::function<void()> callback) = 0;
  virtual void ForceRedraw() = 0;
  virtual void ReloadSystemFonts() = 0;
  // The engine's top-level window-procedure hook: true when it handled the message.
  virtual bool HandleTopLevelWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                                        LRESULT* result) = 0;
};

using ViewControllerFactory = std::function<std::unique_ptr<EngineViewController>(
    int width, int height, const EngineProject& project)>;

// Registers the tunnel-control channel on the messenger with a UI-thread poster.
using ChannelRegistration =
    std::function<void(messaging::BinaryMessenger&, std::function<void(std::function<void()>)>)>;

// The window that hosts the engine's view, and its UI-thread task queue: any thread posts a task
// and the queue's wake-up posts WM_APP + 1, which the UI thread answers by running the tasks in
// order. Each created window has a queue of its own, shut down when the window goes; a poster
// holds its queue, so one kept by a worker past the window's end drops its tasks.
class HostWindow : public Win32Window {
 public:
  static constexpr UINT kRunTasksMessage = WM_APP + 1;

  HostWindow(EngineProject project, ViewControllerFactory make_controller,
             ChannelRegistration register_tunnel_channel);
  ~HostWindow() override;

 protected:
  LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;
  bool OnWindowCreated() override;
  void OnWindowDestroyed() override;

 private:
  void ShutDownTasks();

  EngineProject project_;
  ViewControllerFactory make_controller_;
  ChannelRegistration register_tunnel_channel_;
  // Set and reset on the UI thread only; posters hold their own reference.
  std::shared_ptr<messaging::UiTaskQueue> tasks_;
  std::unique_ptr<EngineViewController> controller_;
  std::unique_ptr<messaging::MethodChannel> screen_channel_;
};

}  // namespace host

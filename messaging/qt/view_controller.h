#pragma once

#include <QLibrary>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "messaging/app_entry.h"
#include "messaging/message_bridge.h"
#include "messaging/plugin_registry.h"
#include "messaging/qt/qt_ui_thread.h"

namespace messaging {

// Where the engine finds the application: the folder "data" next to the program, holding the
// application library and its assets, and the arguments handed to the application's entry.
struct EngineProject {
  std::string data_folder;
  std::string app_library = "app.so";
  std::vector<std::string> entrypoint_arguments;
};

// The engine's view controller: owns the engine (messenger, plugin registry, the loaded
// application) and its view. The view is a plain widget of the given size; the program places it
// in its window.
class ViewController : public EngineHost {
 public:
  ViewController(int width, int height, EngineProject project);
  ~ViewController() override;
  ViewController(const ViewController&) = delete;
  ViewController& operator=(const ViewController&) = delete;

  // False when the application library could not be loaded or lacks its entry; error() says why.
  bool hasEngine() const { return entry_ != nullptr; }
  const std::string& error() const { return error_; }

  // The program's side of the messenger.
  BinaryMessenger& hostMessenger() { return bridge_.host(); }
  PluginRegistry& plugins() { return plugins_; }
  QtUiThread& uiThread() { return ui_thread_; }

  // Calls the application's entry; its result (0 when it started).
  int RunApplication();

  // Called once, on the UI thread, after the view's first painted frame.
  void SetNextFrameCallback(std::function<void()> callback);
  void ForceRedraw();

  // EngineHost
  BinaryMessenger& messenger() override { return bridge_.app(); }
  QWidget* view() override { return view_; }
  const std::vector<std::string>& entrypointArguments() const override {
    return project_.entrypoint_arguments;
  }
  std::string assetsFolder() const override;

 private:
  class FrameWatcher;

  EngineProject project_;
  QtUiThread ui_thread_;
  MessageBridge bridge_;
  PluginRegistry plugins_;
  QLibrary library_;
  AppEntryFunction entry_ = nullptr;
  std::string error_;
  QPointer<QWidget> view_;
  std::unique_ptr<FrameWatcher> watcher_;
};

}  // namespace messaging

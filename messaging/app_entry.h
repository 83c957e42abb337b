#pragma once

#include <string>
#include <vector>

#include "messaging/binary_messenger.h"

class QWidget;

namespace messaging {

// What the program hands the application library's entry: the application's side of the
// messenger, the view the application places its root view in, and the entrypoint arguments.
class EngineHost {
 public:
  virtual ~EngineHost() = default;
  virtual BinaryMessenger& messenger() = 0;
  // The engine's view. The application fills it; its top-level window is the program's window.
  virtual QWidget* view() = 0;
  virtual const std::vector<std::string>& entrypointArguments() const = 0;
  // The folder of the application's assets ("assets/languages/...", images).
  virtual std::string assetsFolder() const = 0;
};

// The entry the application library exports under kAppEntrySymbol. It is called on the UI
// thread before the event loop runs; it starts the application's start-up inside the loop and
// returns 0, or a non-zero code when the application cannot start at all.
using AppEntryFunction = int (*)(EngineHost* engine);
inline constexpr char kAppEntrySymbol[] = "orvanta_app_entry";

}  // namespace messaging

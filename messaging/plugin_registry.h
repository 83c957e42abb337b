#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "messaging/binary_messenger.h"

namespace messaging {

// What one desktop plugin is handed when the program registers it: the engine's messenger, on
// which it installs its channels.
class PluginRegistrar {
 public:
  PluginRegistrar(std::string name, BinaryMessenger& messenger)
      : name_(std::move(name)), messenger_(messenger) {}
  const std::string& name() const { return name_; }
  BinaryMessenger& messenger() { return messenger_; }

 private:
  std::string name_;
  BinaryMessenger& messenger_;
};

// The engine's plugin registry: one registrar per plugin name, in the order they were asked for.
class PluginRegistry {
 public:
  explicit PluginRegistry(BinaryMessenger& messenger) : messenger_(messenger) {}

  PluginRegistrar* GetRegistrarForPlugin(const std::string& name);
  // The plugin names in the order their registrars were first asked for.
  const std::vector<std::string>& order() const { return order_; }

 private:
  BinaryMessenger& messenger_;
  std::map<std::string, std::unique_ptr<PluginRegistrar>> registrars_;
  std::vector<std::string> order_;
};

}  // namespace messaging

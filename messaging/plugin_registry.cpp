/*
 * Creates a plugin's registrar on the first request and returns that same registry-owned pointer
 * on later ones.
 */
#include "messaging/plugin_registry.h"

namespace messaging {

PluginRegistrar* PluginRegistry::GetRegistrarForPlugin(const std::string& name) {
  auto& slot = registrars_[name];
  if (!slot) {
    slot = std::make_unique<PluginRegistrar>(name, messenger_);
    order_.push_back(name);
  }
  return slot.get();
}

}  // namespace messaging

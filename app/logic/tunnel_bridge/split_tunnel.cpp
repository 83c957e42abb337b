/*
 * Reads the stored application choice and split-tunnel mode afresh on each call, and turns them
 * into a pair for the envelope that is either fully set or fully default.
 */
#include "app/logic/tunnel_bridge/split_tunnel.h"

#include <algorithm>

#include "app/core/context.h"
#include "app/data/storage/local_storage_provider.h"
#include "app/data/storage/shared_store.h"

namespace app {

std::vector<std::string> SplitTunnel::selectedApps() {
  std::vector<std::string> apps;
  for (const BoxValue& value : ctx_.get<LocalStorageProvider>().directedAppBox().values()) {
    const auto* text = std::get_if<std::string>(&value);
    // Entries that hold no text are skipped, and the first of several equal texts keeps its place.
    if (text && std::find(apps.begin(), apps.end(), *text) == apps.end()) apps.push_back(*text);
  }
  return apps;
}

SplitTunnel::Fields SplitTunnel::envelopeFields() {
  std::vector<std::string> apps = selectedApps();
  const int mode = ctx_.get<SharedStore>().getSplitTunnelMode();
  if (mode == 0 || apps.empty()) return {};
  return {mode, std::move(apps)};
}

}  // namespace app

#pragma once

#include <optional>
#include <string>

#include "app/data/models/vpn_service.h"

namespace app {

class Context;

// The server chosen in the selection, which alone writes it. The connection reads it to connect
// without reaching the selection. Lives in the Context.
class SelectedServer {
 public:
  const std::optional<VpnService>& service() const { return service_; }

 private:
  friend class ServerSelectionController;
  std::optional<VpnService> service_;
};

// A country's name in the current language, else in English, from its translations; an empty
// entry counts as none.
std::optional<std::string> translatedCountryName(Context& ctx, const Json& translations);

// The country label of `server` in the current language (its own translations, else the country
// list's, else its English name); empty without a server.
std::string countryLabelOf(Context& ctx, const std::optional<VpnService>& server);

}  // namespace app

#pragma once

#include <QString>
#include <nlohmann/json.hpp>

namespace app {

// The WARP device identity: the device's X25519 keys and the WARP peer's public key.
struct WarpIdentity {
  QString privateKey;
  QString publicKey;
  QString serverPubKey;

  bool isValid() const {
    return !privateKey.isEmpty() && !publicKey.isEmpty() && !serverPubKey.isEmpty();
  }
  nlohmann::ordered_json toJson() const;
  // Absent or null members give empty texts; any other non-text value its JSON text.
  static WarpIdentity fromJson(const nlohmann::ordered_json& object);
};

}  // namespace app

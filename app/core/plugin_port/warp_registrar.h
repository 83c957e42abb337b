#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>
#include <stdexcept>

#include "app/core/config/api_environment.h"
#include "app/core/config/net_timing.h"
#include "app/core/plugin_port/warp_identity.h"
#include "app/data/datastores/encrypted_settings.h"
#include "app/data/datastores/http_transport.h"

namespace app {

// A failed WARP registration; what() is the text the connect shows.
class WarpError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Registers one WARP device, keeps its identity encrypted under "warpIdentityKey" and fills
// the "$private_key" / "$public_key" placeholders of server configurations with it.
class WarpRegistrar {
 public:
  static constexpr const char* kIdentityKey = "warpIdentityKey";
  static constexpr const char* kRegistrationPath = "/v0a2158/reg";

  WarpRegistrar(EncryptedSettings& settings, const ApiEnvironment& environment,
                const NetTiming& timing, TlsTrust trust);

  static bool needsWarpKeysText(const QString& text);
  // Only the map's own text values are looked at, not nested ones.
  static bool needsWarpKeys(const nlohmann::ordered_json& map);

  // These throw WarpError when a registration is needed and fails.
  QCoro::Task<QString> resolveText(QString text);
  QCoro::Task<nlohmann::ordered_json> resolve(nlohmann::ordered_json map);
  QCoro::Task<WarpIdentity> ensureIdentity();

 private:
  std::optional<WarpIdentity> loadCached();
  void saveCached(const WarpIdentity& identity);
  QCoro::Task<WarpIdentity> registerDevice();
  static QString fill(QString text, const WarpIdentity& identity);

  EncryptedSettings& settings_;
  const ApiEnvironment& environment_;
  const NetTiming& timing_;
  TlsTrust trust_;
};

// The WARP peer's public key in a registration answer, when there is one.
std::optional<QString> warpPeerPublicKey(const nlohmann::ordered_json& answer);

}  // namespace app

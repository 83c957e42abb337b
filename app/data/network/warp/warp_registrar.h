#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <functional>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string_view>

#include "app/data/network/warp/warp_identity.h"

namespace app {

class Context;

// A failed WARP registration; what() is the text the connect shows.
class WarpError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Registers one WARP device, keeps its identity encrypted under "warpIdentityKey" and fills
// the "$private_key" / "$public_key" placeholders of server configurations with it. Its host,
// time-out and trusted authorities come from the Context (ApiEnvironment, NetTiming,
// TrustedAuthorities).
class WarpRegistrar {
 public:
  static constexpr const char* kIdentityKey = "warpIdentityKey";
  static constexpr const char* kRegistrationPath = "/v0a2158/reg";

  explicit WarpRegistrar(Context& ctx) : ctx_(ctx) {}

  static bool needsWarpKeysText(const QString& text);
  static bool needsWarpKeysText(std::string_view text);
  // Only the map's own text values are looked at, not nested ones.
  static bool needsWarpKeys(const nlohmann::ordered_json& map);

  // Asked when a registration answers: false when what asked for it has ended (a stop, a
  // cancel, a sign-out, or its owner gone with the Context). None means always.
  using StillAsked = std::function<bool()>;

  // These throw WarpError when a registration is needed and fails, or when it answers after
  // `stillAsked` said no: then nothing is read from the Context and nothing is stored.
  QCoro::Task<QString> resolveText(QString text, StillAsked stillAsked = {});
  QCoro::Task<nlohmann::ordered_json> resolve(nlohmann::ordered_json map,
                                              StillAsked stillAsked = {});
  QCoro::Task<WarpIdentity> ensureIdentity(StillAsked stillAsked = {});

 private:
  std::optional<WarpIdentity> loadCached();
  static void saveCached(Context& ctx, const WarpIdentity& identity);
  QCoro::Task<WarpIdentity> registerDevice();
  static QString fill(QString text, const WarpIdentity& identity);

  Context& ctx_;
};

// The WARP peer's public key in a registration answer, when there is one.
std::optional<QString> warpPeerPublicKey(const nlohmann::ordered_json& answer);

}  // namespace app

#pragma once

#include <string>
#include <string_view>

#include "app/core/utils/json_errors.h"
#include "messaging/xray_client/model_values.h"

namespace app {

// A server's Xray configuration that asks the elevated core for what a client never needs: a
// file, a socket, a URL, a listener, a reverse bridge, an asset of its own, or a value of a
// known member that is not of its kind. The connect is refused; the user reads that the
// server's settings cannot be used.
class UnsafeServerConfigError : public JsonTypeError {
 public:
  using JsonTypeError::JsonTypeError;
};

// A routing rule or DNS entry that names an outside asset file ("ext:file.dat:tag" and its
// "ext-ip:"/"ext-domain:" forms): the core would read a file of the server's choosing.
class AssetFileError : public UnsafeServerConfigError {
 public:
  using UnsafeServerConfigError::UnsafeServerConfigError;
};

[[noreturn]] void refuseServerConfig(const std::string& why);

// The templates' name for the device's own address, put in by the bridges: where DNS goes.
inline constexpr std::string_view kLocalDnsPlaceholder =
    messaging::xray_client::kLocalDnsPlaceholder;

}  // namespace app

#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/utils/json_errors.h"
#include "app/data/models/json_access.h"

namespace app {

// A server's Xray configuration that asks the elevated core for what a client never needs: a
// file, a socket, a URL, a listener, a reverse bridge, an asset of its own, or a value of a
// known member that is not of its kind. The connect is refused; the user reads that the
// server's settings cannot be used.
class UnsafeServerConfigError : public JsonTypeError {
 public:
  using JsonTypeError::JsonTypeError;
};

[[noreturn]] void refuseServerConfig(const std::string& why);

// The templates' name for the device's own address, put in by the bridges: where DNS goes.
inline constexpr std::string_view kLocalDnsPlaceholder = "LOCAL_DNS_IP";

// The checked values of the client model. Each returns a fresh copy of a value that passes and
// throws UnsafeServerConfigError for any other.
Json boolValue(const Json& value);
Json integerValue(const Json& value, std::int64_t least, std::int64_t most);
// Printable text without control characters, at most `longest` bytes.
Json plainText(const Json& value, std::size_t longest = 256);
// plainText at its default bound, as one checker of a table of fields.
inline Json plainTextField(const Json& value) { return plainText(value); }
Json oneOf(const Json& value, std::initializer_list<std::string_view> allowed);
// An outbound, inbound or balancer tag: letters, digits and "-_.@:", at most 64.
Json tagValue(const Json& value);
// A host name or an IP address: no scheme, path, port, blank or control character.
Json hostValue(const Json& value);
// A server's host as the resolver will read it (messaging/host_address.h): a domain name or an
// address in any spelling, never this machine.
Json judgedServerHost(const Json& value);
// A host name or address as the resolver will read it, never this machine or its network.
Json judgedPublicHost(const Json& value);
// A port as a number, 1 to 65535.
Json portValue(const Json& value);
// A user id, password, key or short id: printable without blanks, at most 128.
Json secretText(const Json& value);
// A list of at most `longest` items, each passing `item`.
Json listOf(const Json& value, const std::function<Json(const Json&)>& item,
            std::size_t longest = 1024);
// The same, or one text alone where the core reads a lone text as a list of one; kept alone.
Json textOrList(const Json& value, const std::function<Json(const Json&)>& item,
                std::size_t longest = 1024);

// True for "geosite:NAME" and "geoip:NAME" where NAME is a plain name of the built-in lists.
bool isBuiltInAssetName(std::string_view text);
// A routing or DNS domain matcher: a plain domain, "domain:", "full:", "keyword:", "regexp:",
// "dotless:" text, or a built-in "geosite:" name. Anything that names a file is refused.
Json domainMatcher(const Json& value);
// An address, a range or a built-in "geoip:" name.
Json ipMatcher(const Json& value);

// One member of a modelled object: its name and how its value is rebuilt.
struct ModelField {
  std::string_view name;
  std::function<Json(const Json&)> model;
};

// `value` rebuilt as an object of the listed members, in the order it has them; other members
// are dropped, a member named in `refused` refuses the whole. Throws when `value` is not an
// object.
Json modelObject(const Json& value, const std::vector<ModelField>& fields,
                 std::initializer_list<std::string_view> refused = {});

}  // namespace app

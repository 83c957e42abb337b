#pragma once

#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>

#include "host/xray/xray_config.h"
#include "host/xray/xray_failure.h"
#include "messaging/host_address.h"

// The checked values of the core's document. Every member the core is given is written afresh
// from one of these checks; a value that would make the elevated core open a file, a socket
// path, a URL, a listener, a reverse bridge or an outside asset is refused with the place where
// it stood (member names and indices only: the place never carries the server's text).
namespace host::core_model {

class Refused : public std::runtime_error {
 public:
  Refused(XrayFailure failure, std::string place)
      : std::runtime_error(place), failure_(failure), place_(std::move(place)) {}
  XrayFailure failure() const { return failure_; }
  const std::string& place() const { return place_; }

 private:
  XrayFailure failure_;
  std::string place_;
};

// Throws Refused (kConfigValueRefused) at `place`.
[[noreturn]] void Refuse(const std::string& place);

std::string Member(const std::string& place, std::string_view name);
std::string Item(const std::string& place, std::size_t index);

// A check reads the value at a place and returns the value the core is given.
using Check = std::function<XrayJson(const XrayJson&, const std::string&)>;

struct Field {
  const char* name;
  Check check;
};

// An object written afresh: each known member present (and not null) through its check, in
// the order it came; unknown members dropped; a member named in `refused` is refused.
XrayJson Object(const XrayJson& value, const std::string& place,
                std::initializer_list<Field> fields,
                std::initializer_list<const char*> refused = {});

// An object whose member names are the server's own (headers, DNS hosts): each name through
// `key` and each value through `each`; the place names an entry by its position.
XrayJson Map(const XrayJson& value, const std::string& place, const Check& key, const Check& each);
Check MapOf(Check key, Check each);

// A list of values, each through `each`; one value alone is refused.
XrayJson List(const XrayJson& value, const std::string& place, const Check& each);
Check ListOf(Check each);

// Plain text without control characters, at most `max` bytes.
XrayJson Text(const XrayJson& value, const std::string& place, std::size_t max = 4096);
Check TextUpTo(std::size_t max);
// One of the given texts exactly.
Check OneOf(std::initializer_list<const char*> texts);
XrayJson Bool(const XrayJson& value, const std::string& place);
// Either check's value: `first` when the value has its kind (a text for a text check).
Check TextOr(Check text, Check other);
// An integer within [low, high].
Check Integer(long long low, long long high);
// A port 1-65535, as an integer or its decimal text.
XrayJson Port(const XrayJson& value, const std::string& place);
// Ports and ranges ("53", "1000-2000,443") or one integer port, 0-65535.
XrayJson PortList(const XrayJson& value, const std::string& place);
// The name of an outbound, inbound, balancer or rule.
XrayJson Tag(const XrayJson& value, const std::string& place);

// Hosts are judged as the resolver will read them (messaging/host_address.h).
using messaging::host_address::Ipv4Readings;
using messaging::host_address::IsAddress;
using messaging::host_address::IsDomainName;
using messaging::host_address::IsPrivateOrLocal;
using messaging::host_address::IsThisMachine;

// An HTTP header name: letters, digits and "-".
XrayJson HeaderName(const XrayJson& value, const std::string& place);
// A server's address: a domain name or IP literal that is not this machine.
XrayJson ServerAddress(const XrayJson& value, const std::string& place);
// "host:port" (an IPv6 address in brackets) of a server that is not this machine.
XrayJson ServerHostPort(const XrayJson& value, const std::string& place);
// "host:port" to a public IPv4 address or a domain name, never this machine or a private one.
XrayJson PublicHostPort(const XrayJson& value, const std::string& place);
// An http(s) URL whose host is a domain name or a public address, for the balancer's probe.
XrayJson ProbeUrl(const XrayJson& value, const std::string& place);

// An entry of a domain or IP list (routing, DNS): domains and their "domain:", "full:",
// "regexp:", "keyword:" forms, addresses and ranges, and built-in "geosite:"/"geoip:" names
// with plain names. An asset file ("ext:") is refused as kConfigNamesAssetFile.
XrayJson ListEntry(const XrayJson& value, const std::string& place);

}  // namespace host::core_model

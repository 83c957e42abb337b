#pragma once

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The checked values of the Xray client document: the one model both the application (which
// builds the document from a server's data) and the Windows program (which checks what it is
// handed before the elevated core reads it) use. Every member is written afresh through one of
// these checks; a value that would have the core open a file, a socket path, a URL, a listener,
// a reverse bridge or an outside asset, or reach this machine, is refused with the place where
// it stood (member names and indices only: the place never carries the server's text).
namespace messaging::xray_client {

using Json = nlohmann::ordered_json;

class Refused : public std::runtime_error {
 public:
  enum class Kind {
    kValue,                 // a value the core may not be given
    kAssetFile,             // an "ext:" asset file of the document's own choosing
    kListenBeyondLoopback,  // an inbound that would listen beyond loopback and the LAN share
  };
  Refused(Kind kind, std::string place)
      : std::runtime_error(place), kind_(kind), place_(std::move(place)) {}
  Kind kind() const { return kind_; }
  const std::string& place() const { return place_; }

 private:
  Kind kind_;
  std::string place_;
};

// Throws Refused (kValue) at `place`.
[[noreturn]] void Refuse(const std::string& place);
// Throws Refused (kAssetFile) at `place`.
[[noreturn]] void RefuseAsset(const std::string& place);

std::string Member(const std::string& place, std::string_view name);
std::string Item(const std::string& place, std::size_t index);

struct Field;

// A check reads the value at a place and returns the value the core is given. It also says what
// it takes, for the tables' own tests: a leaf check a few values it takes (at its bounds where it
// has some), an object check its table of fields, a list check its item.
struct Check {
  std::function<Json(const Json&, const std::string&)> run;
  std::vector<Json> samples;
  std::vector<Field> fields;
  std::shared_ptr<const Check> item;
  std::size_t most = 0;  // a list's most items
  // A list that also takes one text alone (the core reads it as a list of one); kept alone.
  bool lone_text = false;

  Json operator()(const Json& value, const std::string& place) const { return run(value, place); }
};

struct Field {
  std::string name;
  Check check;
};

// A leaf check of the given function and the values it takes.
Check Leaf(std::function<Json(const Json&, const std::string&)> run, std::vector<Json> samples);

// An object written afresh: each member of `fields` present (and not null) through its check, in
// the order it came; unknown members dropped; a member named in `refused` is refused.
Check Object(std::vector<Field> fields, std::vector<std::string> refused = {});
// An object whose member names are the document's own (headers, DNS hosts): each name through
// `key` and each value through `each`; the place names an entry by its position ("{0}").
Check MapOf(Check key, Check each, std::size_t most = 1024);
// A list of at most `most` values, each through `each`.
Check ListOf(Check each, std::size_t most = 1024);
// The same, or one text alone through `each`.
Check TextOrListOf(Check each, std::size_t most = 1024);

// Printable text without control characters, at most `most` bytes.
Check Text(std::size_t most = 256);
// A key, password, id or short id: printable without blanks, 1 to `most` bytes.
Check Secret(std::size_t most = 128);
// One of the given texts exactly.
Check OneOf(std::vector<std::string> texts);
Check Bool();
// An integer within [low, high].
Check Integer(long long low, long long high);
// A port 1-65535, as an integer or its decimal text.
Check Port();
// Ports and ranges ("53", "1000-2000,443") or one integer, 0-65535.
Check PortList();
// The name of an outbound, inbound, balancer, rule or DNS: letters, digits and "-_.@:", 1-64.
Check Tag();
// An HTTP header name: letters, digits and "-".
Check HeaderName();
// A host name or an IP literal as written in a request (SNI, Host header): no scheme, path,
// port, blank or control character.
Check HostText();

// Hosts are judged as the resolver will read them (messaging/host_address.h).
// A server's address: a domain name or an address in any spelling, never this machine.
Check ServerAddress();
// "host:port" (an IPv6 address in brackets) of a server that is not this machine.
Check ServerHostPort();
// What a DNS host maps to: an address or a domain name, never this machine or its network.
Check PublicHost();
// An address in a form every reader takes for the same one (messaging::host_address::
// IsCanonicalAddress), or such an address with a prefix length.
Check AddressOrRange();

// The templates' name for the device's own address, which the application puts in before the
// document is sent: where DNS goes.
inline constexpr std::string_view kLocalDnsPlaceholder = "LOCAL_DNS_IP";

// Whether `text` starts with the lower-case `prefix` in any letter case.
bool StartsWithFolded(std::string_view text, std::string_view prefix);
// Whether `text` is "geosite:NAME" or "geoip:NAME" (the prefix in any letter case) with a plain
// name of the built-in lists: letters, digits, "-_!@." without "..", not starting with a dot.
bool IsBuiltInListName(std::string_view text);
// Whether `text`, blanks before it left aside, names an asset file ("ext:", "ext-ip:",
// "ext-domain:" in any letter case).
bool NamesAssetFile(std::string_view text);

// An entry of a domain list (routing, DNS): a domain and its "domain:", "full:", "regexp:",
// "keyword:", "dotless:" forms or a built-in "geosite:" name. An asset file is refused as
// kAssetFile.
Check DomainEntry();
// An entry of an address list: an address, a range or a built-in "geoip:" name. An asset file
// is refused as kAssetFile.
Check IpEntry();

}  // namespace messaging::xray_client

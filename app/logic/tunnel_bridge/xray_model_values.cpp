#include "app/logic/tunnel_bridge/xray_model_values.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "app/logic/tunnel_bridge/ip_address_text.h"
#include "messaging/host_address.h"

namespace app {

namespace {

constexpr std::size_t kHostLimit = 253;
constexpr std::size_t kTagLimit = 64;
constexpr std::size_t kSecretLimit = 128;
constexpr std::size_t kAssetNameLimit = 64;

const std::string& textOf(const Json& value, const char* what) {
  if (!value.is_string()) refuseServerConfig(std::string(what) + " is not a text");
  return value.get_ref<const std::string&>();
}

// Whether `text`, blanks before it left aside, starts with `prefix` in any case.
bool startsWithFolded(std::string_view text, std::string_view prefix) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
    text.remove_prefix(1);
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

bool isHostCharacter(unsigned char c) {
  return std::isalnum(c) || c == '-' || c == '.' || c == '_';
}

}  // namespace

void refuseServerConfig(const std::string& why) { throw UnsafeServerConfigError(why); }

Json boolValue(const Json& value) {
  if (!value.is_boolean()) refuseServerConfig("a switch is not true or false");
  return value;
}

Json integerValue(const Json& value, std::int64_t least, std::int64_t most) {
  if (!value.is_number_integer()) refuseServerConfig("a number is not a whole number");
  const std::int64_t number =
      value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(most)
          ? most + 1
          : value.get<std::int64_t>();
  if (number < least || number > most) refuseServerConfig("a number is out of its range");
  return number;
}

Json plainText(const Json& value, std::size_t longest) {
  const std::string& text = textOf(value, "a value");
  if (text.size() > longest) refuseServerConfig("a text is too long");
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) refuseServerConfig("a text holds a control character");
  }
  return text;
}

Json oneOf(const Json& value, std::initializer_list<std::string_view> allowed) {
  const std::string& text = textOf(value, "a choice");
  if (std::find(allowed.begin(), allowed.end(), text) == allowed.end())
    refuseServerConfig("a choice is not one the client knows");
  return text;
}

Json tagValue(const Json& value) {
  const std::string& text = textOf(value, "a tag");
  const bool plain = std::all_of(text.begin(), text.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '@' || c == ':';
  });
  if (text.empty() || text.size() > kTagLimit || !plain) refuseServerConfig("a tag is not plain");
  return text;
}

Json hostValue(const Json& value) {
  const std::string& text = textOf(value, "a host");
  if (isIpAddressText(text)) return text;
  const bool name = !text.empty() && text.size() <= kHostLimit &&
                    std::all_of(text.begin(), text.end(), isHostCharacter) && text.front() != '.' &&
                    text.front() != '-';
  if (!name) refuseServerConfig("a host is neither a name nor an address");
  return text;
}

Json judgedServerHost(const Json& value) {
  const std::string& text = textOf(value, "a host");
  using namespace messaging::host_address;
  if (!(IsAddress(text) || IsDomainName(text)) || IsThisMachine(text))
    refuseServerConfig("a server's host is this machine or not a host");
  return text;
}

Json judgedPublicHost(const Json& value) {
  const std::string& text = textOf(value, "a host");
  using namespace messaging::host_address;
  if (!(IsAddress(text) || IsDomainName(text)) || IsPrivateOrLocal(text))
    refuseServerConfig("a host is this machine, its network or not a host");
  return text;
}

Json portValue(const Json& value) { return integerValue(value, 1, 65535); }

Json secretText(const Json& value) {
  const std::string& text = textOf(value, "a key");
  const bool printable =
      std::all_of(text.begin(), text.end(), [](unsigned char c) { return c > 0x20 && c < 0x7f; });
  if (text.empty() || text.size() > kSecretLimit || !printable)
    refuseServerConfig("a key or id is not printable text");
  return text;
}

Json listOf(const Json& value, const std::function<Json(const Json&)>& item, std::size_t longest) {
  if (!value.is_array()) refuseServerConfig("a list is not a list");
  Json out = Json::array();
  if (value.size() > longest) refuseServerConfig("a list is too long");
  for (const Json& each : value) out.push_back(item(each));
  return out;
}

Json textOrList(const Json& value, const std::function<Json(const Json&)>& item,
                std::size_t longest) {
  if (value.is_string()) return item(value);
  return listOf(value, item, longest);
}

bool isBuiltInAssetName(std::string_view text) {
  std::string_view name;
  if (text.substr(0, 8) == "geosite:") {
    name = text.substr(8);
  } else if (text.substr(0, 6) == "geoip:") {
    name = text.substr(6);
  } else {
    return false;
  }
  // A list of the built-in files, negated with "!" or narrowed with "@attribute": never a path.
  const bool plain = std::all_of(name.begin(), name.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '_' || c == '!' || c == '@' || c == '.';
  });
  return plain && !name.empty() && name.size() <= kAssetNameLimit &&
         name.find("..") == std::string_view::npos && name.front() != '.';
}

Json domainMatcher(const Json& value) {
  const std::string text = plainText(value, kHostLimit * 2).get<std::string>();
  // The core reads "geosite:" and "ext:" lists from files, whatever case the prefix takes.
  for (const std::string_view prefix : {"ext:", "ext-domain:", "ext-ip:", "geoip:"}) {
    if (startsWithFolded(text, prefix)) refuseServerConfig("a domain names an asset file");
  }
  if (startsWithFolded(text, "geosite:") && !isBuiltInAssetName(text))
    refuseServerConfig("a domain names a list outside the built-in ones");
  if (text.empty()) refuseServerConfig("a domain is empty");
  return text;
}

Json ipMatcher(const Json& value) {
  const std::string& text = textOf(value, "an address");
  if (isIpAddressText(text) || isIpRangeText(text)) return text;
  if (text.substr(0, 6) == "geoip:" && isBuiltInAssetName(text)) return text;
  refuseServerConfig("an address is neither an address, a range nor a built-in list");
}

Json modelObject(const Json& value, const std::vector<ModelField>& fields,
                 std::initializer_list<std::string_view> refused) {
  if (!value.is_object()) refuseServerConfig("a member is not an object");
  Json out = Json::object();
  for (auto it = value.begin(); it != value.end(); ++it) {
    const std::string& key = it.key();
    if (std::find(refused.begin(), refused.end(), key) != refused.end())
      refuseServerConfig("the configuration asks for \"" + key + "\"");
    if (it.value().is_null()) continue;
    const auto field = std::find_if(fields.begin(), fields.end(),
                                    [&](const ModelField& f) { return f.name == key; });
    if (field != fields.end()) out[key] = field->model(it.value());
  }
  return out;
}

}  // namespace app

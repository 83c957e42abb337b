#include "host/xray/core_model.h"

#include <array>
#include <cctype>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace host::core_model {
namespace {

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

std::string_view TrimmedFront(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
    text.remove_prefix(1);
  return text;
}

bool StartsWithFolded(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

const std::string& TextOf(const XrayJson& value, const std::string& place) {
  if (!value.is_string()) Refuse(place);
  return value.get_ref<const std::string&>();
}

bool IsGeoName(std::string_view name) {
  if (name.empty() || name.size() > 64) return false;
  for (const char c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-' && c != '!' &&
        c != '@')
      return false;
  }
  return true;
}

bool IsPortText(std::string_view text) {
  if (text.empty() || text.size() > 5) return false;
  long value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return value >= 0 && value <= 65535;
}

// Splits "host:port" at its last colon; the port 1-65535.
std::optional<std::string_view> HostOfHostPort(std::string_view text) {
  const auto colon = text.rfind(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  const std::string_view port = text.substr(colon + 1);
  if (!IsPortText(port) || port == "0" || port.front() == '0') return std::nullopt;
  return text.substr(0, colon);
}

}  // namespace

void Refuse(const std::string& place) { throw Refused(XrayFailure::kConfigValueRefused, place); }

std::string Member(const std::string& place, std::string_view name) {
  return place.empty() ? std::string(name) : place + "." + std::string(name);
}

std::string Item(const std::string& place, std::size_t index) {
  return place + "[" + std::to_string(index) + "]";
}

XrayJson Object(const XrayJson& value, const std::string& place,
                std::initializer_list<Field> fields, std::initializer_list<const char*> refused) {
  if (!value.is_object()) Refuse(place);
  for (const char* name : refused) {
    if (value.contains(name)) Refuse(Member(place, name));
  }
  XrayJson out = XrayJson::object();
  for (auto it = value.begin(); it != value.end(); ++it) {
    if (it.value().is_null()) continue;
    for (const Field& field : fields) {
      if (it.key() != field.name) continue;
      out[field.name] = field.check(it.value(), Member(place, field.name));
      break;
    }
  }
  return out;
}

XrayJson Map(const XrayJson& value, const std::string& place, const Check& key, const Check& each) {
  if (!value.is_object()) Refuse(place);
  XrayJson out = XrayJson::object();
  std::size_t index = 0;
  for (auto it = value.begin(); it != value.end(); ++it, ++index) {
    const std::string entry = place + "{" + std::to_string(index) + "}";
    const XrayJson name = key(XrayJson(it.key()), entry);
    out[name.get<std::string>()] = each(it.value(), entry);
  }
  return out;
}

Check MapOf(Check key, Check each) {
  return [key = std::move(key), each = std::move(each)](const XrayJson& value,
                                                        const std::string& place) -> XrayJson {
    return Map(value, place, key, each);
  };
}

XrayJson List(const XrayJson& value, const std::string& place, const Check& each) {
  if (!value.is_array()) Refuse(place);
  XrayJson out = XrayJson::array();
  for (std::size_t i = 0; i < value.size(); ++i) out.push_back(each(value[i], Item(place, i)));
  return out;
}

Check ListOf(Check each) {
  return [each = std::move(each)](const XrayJson& value, const std::string& place) -> XrayJson {
    return List(value, place, each);
  };
}

XrayJson Text(const XrayJson& value, const std::string& place, std::size_t max) {
  const std::string& text = TextOf(value, place);
  if (text.size() > max) Refuse(place);
  for (const char c : text) {
    if (IsControl(static_cast<unsigned char>(c))) Refuse(place);
  }
  return text;
}

Check TextUpTo(std::size_t max) {
  return [max](const XrayJson& value, const std::string& place) -> XrayJson {
    return Text(value, place, max);
  };
}

Check OneOf(std::initializer_list<const char*> texts) {
  std::vector<std::string> allowed(texts.begin(), texts.end());
  return
      [allowed = std::move(allowed)](const XrayJson& value, const std::string& place) -> XrayJson {
        const std::string& text = TextOf(value, place);
        for (const std::string& candidate : allowed) {
          if (text == candidate) return XrayJson(text);
        }
        Refuse(place);
      };
}

XrayJson Bool(const XrayJson& value, const std::string& place) {
  if (!value.is_boolean()) Refuse(place);
  return value.get<bool>();
}

Check TextOr(Check text, Check other) {
  return [text = std::move(text), other = std::move(other)](const XrayJson& value,
                                                            const std::string& place) -> XrayJson {
    return value.is_string() ? text(value, place) : other(value, place);
  };
}

XrayJson HeaderName(const XrayJson& value, const std::string& place) {
  const std::string& text = TextOf(value, place);
  if (text.empty() || text.size() > 128) Refuse(place);
  for (const char c : text) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') Refuse(place);
  }
  return text;
}

Check Integer(long long low, long long high) {
  return [low, high](const XrayJson& value, const std::string& place) -> XrayJson {
    if (!value.is_number_integer()) Refuse(place);
    if (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(high))
      Refuse(place);
    const long long number = value.get<long long>();
    if (number < low || number > high) Refuse(place);
    return XrayJson(number);
  };
}

XrayJson Port(const XrayJson& value, const std::string& place) {
  if (value.is_string()) {
    const std::string& text = value.get_ref<const std::string&>();
    if (!IsPortText(text) || text == "0" || text.front() == '0') Refuse(place);
    return text;
  }
  return Integer(1, 65535)(value, place);
}

XrayJson PortList(const XrayJson& value, const std::string& place) {
  if (!value.is_string()) return Integer(0, 65535)(value, place);
  const std::string& text = value.get_ref<const std::string&>();
  if (text.empty() || text.size() > 1024) Refuse(place);
  std::size_t start = 0;
  while (start <= text.size()) {
    const auto comma = text.find(',', start);
    std::string_view range = std::string_view(text).substr(
        start, comma == std::string::npos ? std::string::npos : comma - start);
    while (!range.empty() && range.front() == ' ') range.remove_prefix(1);
    while (!range.empty() && range.back() == ' ') range.remove_suffix(1);
    const auto dash = range.find('-');
    const bool ok = dash == std::string_view::npos
                        ? IsPortText(range)
                        : IsPortText(range.substr(0, dash)) && IsPortText(range.substr(dash + 1));
    if (!ok) Refuse(place);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return text;
}

XrayJson Tag(const XrayJson& value, const std::string& place) {
  if (!value.is_string() || value.get_ref<const std::string&>().empty()) Refuse(place);
  return Text(value, place, 256);
}

XrayJson ServerAddress(const XrayJson& value, const std::string& place) {
  const std::string& text = TextOf(value, place);
  if (!(IsAddress(text) || IsDomainName(text)) || IsThisMachine(text)) Refuse(place);
  return text;
}

XrayJson ServerHostPort(const XrayJson& value, const std::string& place) {
  const std::string& text = TextOf(value, place);
  auto host = HostOfHostPort(text);
  if (!host) Refuse(place);
  std::string_view name = *host;
  if (name.size() > 2 && name.front() == '[' && name.back() == ']') {
    name = name.substr(1, name.size() - 2);
    if (name.find(':') == std::string_view::npos) Refuse(place);
  } else if (name.find(':') != std::string_view::npos) {
    Refuse(place);
  }
  if (!(IsAddress(name) || IsDomainName(name)) || IsThisMachine(name)) Refuse(place);
  return text;
}

XrayJson PublicHostPort(const XrayJson& value, const std::string& place) {
  const std::string& text = TextOf(value, place);
  const auto host = HostOfHostPort(text);
  if (!host) Refuse(place);
  const bool ipv4 = !Ipv4Readings(*host).empty();
  if (!(ipv4 || IsDomainName(*host)) || IsPrivateOrLocal(*host)) Refuse(place);
  return text;
}

XrayJson ProbeUrl(const XrayJson& value, const std::string& place) {
  Text(value, place, 2048);
  const std::string& text = value.get_ref<const std::string&>();
  std::string_view rest = text;
  if (StartsWithFolded(rest, "https://")) {
    rest.remove_prefix(8);
  } else if (StartsWithFolded(rest, "http://")) {
    rest.remove_prefix(7);
  } else {
    Refuse(place);
  }
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (authority.find('@') != std::string_view::npos) Refuse(place);
  if (const auto host = HostOfHostPort(authority)) authority = *host;
  const bool ipv4 = !Ipv4Readings(authority).empty();
  if (!(ipv4 || IsDomainName(authority)) || IsPrivateOrLocal(authority)) Refuse(place);
  return text;
}

XrayJson ListEntry(const XrayJson& value, const std::string& place) {
  Text(value, place, 1024);
  const std::string& text = value.get_ref<const std::string&>();
  const std::string_view trimmed = TrimmedFront(text);
  for (const std::string_view prefix : {"ext:", "ext-ip:", "ext-domain:"}) {
    if (StartsWithFolded(trimmed, prefix)) throw Refused(XrayFailure::kConfigNamesAssetFile, place);
  }
  for (const std::string_view prefix : {"geosite:", "geoip:"}) {
    if (StartsWithFolded(trimmed, prefix) && !IsGeoName(trimmed.substr(prefix.size())))
      Refuse(place);
  }
  return text;
}

}  // namespace host::core_model

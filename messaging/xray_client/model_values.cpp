#include "messaging/xray_client/model_values.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>
#include <utility>

#include "messaging/host_address.h"

namespace messaging::xray_client {
namespace {

namespace address = messaging::host_address;

constexpr std::size_t kHostMost = 253;
constexpr std::size_t kTagMost = 64;
constexpr std::size_t kListNameMost = 64;
constexpr std::size_t kEntryMost = 1024;

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

bool EqualsFolded(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

std::string_view TrimmedFront(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
    text.remove_prefix(1);
  return text;
}

const std::string& TextOf(const Json& value, const std::string& place) {
  if (!value.is_string()) Refuse(place);
  return value.get_ref<const std::string&>();
}

bool IsPortText(std::string_view text) {
  if (text.empty() || text.size() > 5) return false;
  long value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return value <= 65535;
}

bool IsHostCharacter(unsigned char c) {
  return std::isalnum(c) || c == '-' || c == '.' || c == '_';
}

// Splits "host:port" at its last colon (the port 1-65535); an IPv6 host loses its brackets and
// must have them.
std::optional<std::string_view> HostOfHostPort(std::string_view text) {
  const auto colon = text.rfind(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  const std::string_view port = text.substr(colon + 1);
  if (!IsPortText(port) || port.front() == '0') return std::nullopt;
  std::string_view host = text.substr(0, colon);
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
    if (host.find(':') == std::string_view::npos) return std::nullopt;
  } else if (host.find(':') != std::string_view::npos) {
    return std::nullopt;
  }
  return host;
}

}  // namespace

void Refuse(const std::string& place) { throw Refused(Refused::Kind::kValue, place); }

void RefuseAsset(const std::string& place) { throw Refused(Refused::Kind::kAssetFile, place); }

std::string Member(const std::string& place, std::string_view name) {
  return place.empty() ? std::string(name) : place + "." + std::string(name);
}

std::string Item(const std::string& place, std::size_t index) {
  return place + "[" + std::to_string(index) + "]";
}

Check Leaf(std::function<Json(const Json&, const std::string&)> run, std::vector<Json> samples) {
  Check check;
  check.run = std::move(run);
  check.samples = std::move(samples);
  return check;
}

Check Object(std::vector<Field> fields, std::vector<std::string> refused) {
  Check check;
  check.fields = std::move(fields);
  check.run = [fields = check.fields, refused = std::move(refused)](
                  const Json& value, const std::string& place) -> Json {
    if (!value.is_object()) Refuse(place);
    // The core's JSON reader matches member names in any letter case.
    for (auto it = value.begin(); it != value.end(); ++it) {
      for (const std::string& name : refused) {
        if (EqualsFolded(it.key(), name)) Refuse(Member(place, name));
      }
    }
    Json out = Json::object();
    for (auto it = value.begin(); it != value.end(); ++it) {
      if (it.value().is_null()) continue;
      const auto field = std::find_if(fields.begin(), fields.end(),
                                      [&](const Field& f) { return f.name == it.key(); });
      if (field != fields.end())
        out[field->name] = field->check(it.value(), Member(place, it.key()));
    }
    return out;
  };
  return check;
}

Check MapOf(Check key, Check each, std::size_t most) {
  const std::vector<Json>& values =
      each.samples.empty() && each.item ? each.item->samples : each.samples;
  Json sample = Json::object();
  for (std::size_t i = 0; i < key.samples.size() && !values.empty(); ++i)
    sample[key.samples[i].get<std::string>()] = values[i % values.size()];
  return Leaf(
      [key = std::move(key), each = std::move(each), most](const Json& value,
                                                           const std::string& place) -> Json {
        if (!value.is_object() || value.size() > most) Refuse(place);
        Json out = Json::object();
        std::size_t index = 0;
        for (auto it = value.begin(); it != value.end(); ++it, ++index) {
          const std::string entry = place + "{" + std::to_string(index) + "}";
          const Json name = key(Json(it.key()), entry);
          out[name.get<std::string>()] = each(it.value(), entry);
        }
        return out;
      },
      {std::move(sample)});
}

Check ListOf(Check each, std::size_t most) {
  Check check;
  check.item = std::make_shared<const Check>(std::move(each));
  check.most = most;
  check.run = [item = check.item, most](const Json& value, const std::string& place) -> Json {
    if (!value.is_array() || value.size() > most) Refuse(place);
    Json out = Json::array();
    for (std::size_t i = 0; i < value.size(); ++i) out.push_back((*item)(value[i], Item(place, i)));
    return out;
  };
  return check;
}

Check TextOrListOf(Check each, std::size_t most) {
  Check check = ListOf(std::move(each), most);
  check.lone_text = true;
  check.run = [item = check.item, list = check.run](const Json& value,
                                                    const std::string& place) -> Json {
    if (value.is_string()) return (*item)(value, place);
    return list(value, place);
  };
  return check;
}

Check Text(std::size_t most) {
  return Leaf(
      [most](const Json& value, const std::string& place) -> Json {
        const std::string& text = TextOf(value, place);
        if (text.size() > most) Refuse(place);
        for (const char c : text) {
          if (IsControl(static_cast<unsigned char>(c))) Refuse(place);
        }
        return text;
      },
      {"", "a plain text", std::string(most, 'x')});
}

Check Secret(std::size_t most) {
  return Leaf(
      [most](const Json& value, const std::string& place) -> Json {
        const std::string& text = TextOf(value, place);
        const bool printable = std::all_of(text.begin(), text.end(),
                                           [](unsigned char c) { return c > 0x20 && c < 0x7f; });
        if (text.empty() || text.size() > most || !printable) Refuse(place);
        return text;
      },
      {"k", "8b1f3e52-6d0b-4c4e-9f55-2d2f4c1f7a10", std::string(most, '~')});
}

Check OneOf(std::vector<std::string> texts) {
  std::vector<Json> samples(texts.begin(), texts.end());
  return Leaf(
      [texts = std::move(texts)](const Json& value, const std::string& place) -> Json {
        const std::string& text = TextOf(value, place);
        if (std::find(texts.begin(), texts.end(), text) == texts.end()) Refuse(place);
        return text;
      },
      std::move(samples));
}

Check Bool() {
  return Leaf(
      [](const Json& value, const std::string& place) -> Json {
        if (!value.is_boolean()) Refuse(place);
        return value.get<bool>();
      },
      {true, false});
}

Check Integer(long long low, long long high) {
  return Leaf(
      [low, high](const Json& value, const std::string& place) -> Json {
        if (!value.is_number_integer()) Refuse(place);
        if (value.is_number_unsigned() &&
            value.get<std::uint64_t>() > static_cast<std::uint64_t>(high))
          Refuse(place);
        const long long number = value.get<long long>();
        if (number < low || number > high) Refuse(place);
        return number;
      },
      {low, high});
}

Check Port() {
  const Check number = Integer(1, 65535);
  return Leaf(
      [number](const Json& value, const std::string& place) -> Json {
        if (!value.is_string()) return number(value, place);
        const std::string& text = value.get_ref<const std::string&>();
        if (!IsPortText(text) || text.front() == '0') Refuse(place);
        return text;
      },
      {1, 65535, "8443"});
}

Check PortList() {
  const Check number = Integer(0, 65535);
  return Leaf(
      [number](const Json& value, const std::string& place) -> Json {
        if (!value.is_string()) return number(value, place);
        const std::string& text = value.get_ref<const std::string&>();
        if (text.empty() || text.size() > 1024) Refuse(place);
        std::size_t start = 0;
        while (true) {
          const auto comma = text.find(',', start);
          std::string_view range = std::string_view(text).substr(
              start, comma == std::string::npos ? std::string::npos : comma - start);
          while (!range.empty() && range.front() == ' ') range.remove_prefix(1);
          while (!range.empty() && range.back() == ' ') range.remove_suffix(1);
          const auto dash = range.find('-');
          const bool ok = dash == std::string_view::npos ? IsPortText(range)
                                                         : IsPortText(range.substr(0, dash)) &&
                                                               IsPortText(range.substr(dash + 1));
          if (!ok) Refuse(place);
          if (comma == std::string::npos) break;
          start = comma + 1;
        }
        return text;
      },
      {0, 65535, "53", "0-65535", "53,443, 1000-2000"});
}

Check Tag() {
  return Leaf(
      [](const Json& value, const std::string& place) -> Json {
        const std::string& text = TextOf(value, place);
        const bool plain = std::all_of(text.begin(), text.end(), [](unsigned char c) {
          return std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '@' || c == ':';
        });
        if (text.empty() || text.size() > kTagMost || !plain) Refuse(place);
        return text;
      },
      {"proxy", "a-b_c.d@e:f", std::string(kTagMost, 't')});
}

Check HeaderName() {
  return Leaf(
      [](const Json& value, const std::string& place) -> Json {
        const std::string& text = TextOf(value, place);
        if (text.empty() || text.size() > 128) Refuse(place);
        for (const char c : text) {
          if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') Refuse(place);
        }
        return text;
      },
      {"Host", "User-Agent", std::string(128, 'X')});
}

Check HostText() {
  return Leaf(
      [](const Json& value, const std::string& place) -> Json {
        const std::string& text = TextOf(value, place);
        if (address::IsAddress(text)) return text;
        const bool name = !text.empty() && text.size() <= kHostMost &&
                          std::all_of(text.begin(), text.end(), IsHostCharacter) &&
                          text.front() != '.' && text.front() != '-';
        if (!name) Refuse(place);
        return text;
      },
      {"cdn.example.com", "203.0.113.7", "2001:db8::1", std::string(kHostMost, 'h')});
}

Check ServerAddress() {
  return Leaf(
      [](const Json& value, const std::string& place) -> Json {
        const std::string& text = TextOf(value, place);
        if (!(address::IsAddress(text) || address::IsDomainName(text)) ||
            address::IsThisMachine(text))
          Refuse(place);
        return text;
      },
      {"vpn.example.com", "203.0.113.7", "2001:db8::7", "10.98.0.1"});
}

Check ServerHostPort() {
  return Leaf(
      [](const Json& value, const std::string& place) -> Json {
        const std::string& text = TextOf(value, place);
        const auto host = HostOfHostPort(text);
        if (!host || !(address::IsAddress(*host) || address::IsDomainName(*host)) ||
            address::IsThisMachine(*host))
          Refuse(place);
        return text;
      },
      {"engage.cloudflareclient.com:2408", "162.159.192.1:2408", "[2606:4700:d0::a29f:c001]:1"});
}

Check PublicHost() {
  return Leaf(
      [](const Json& value, const std::string& place) -> Json {
        const std::string& text = TextOf(value, place);
        if (!(address::IsAddress(text) || address::IsDomainName(text)) ||
            address::IsPrivateOrLocal(text))
          Refuse(place);
        return text;
      },
      {"googleapis.com", "8.8.8.8", "2001:4860:4860::8888"});
}

Check AddressOrRange() {
  return Leaf(
      [](const Json& value, const std::string& place) -> Json {
        const std::string& text = TextOf(value, place);
        const auto slash = text.find('/');
        const std::string_view host = std::string_view(text).substr(0, slash);
        if (!address::IsCanonicalAddress(host)) Refuse(place);
        if (slash != std::string::npos) {
          const std::string_view bits = std::string_view(text).substr(slash + 1);
          const int most = address::ParseIpv6(host) ? 128 : 32;
          if (bits.empty() || bits.size() > 3 || (bits.size() > 1 && bits.front() == '0') ||
              bits.find_first_not_of("0123456789") != std::string_view::npos ||
              std::stoi(std::string(bits)) > most)
            Refuse(place);
        }
        return text;
      },
      {"10.0.0.0/8", "1.2.3.4", "fd00::/8", "172.16.0.2/32", "2606:4700:110:8a36::1/128"});
}

bool StartsWithFolded(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

bool IsBuiltInListName(std::string_view text) {
  std::string_view name;
  if (StartsWithFolded(text, "geosite:")) {
    name = text.substr(8);
  } else if (StartsWithFolded(text, "geoip:")) {
    name = text.substr(6);
  } else {
    return false;
  }
  // A list of the built-in files, negated with "!" or narrowed with "@attribute": never a path.
  const bool plain = std::all_of(name.begin(), name.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '_' || c == '!' || c == '@' || c == '.';
  });
  return plain && !name.empty() && name.size() <= kListNameMost &&
         name.find("..") == std::string_view::npos && name.front() != '.';
}

bool NamesAssetFile(std::string_view text) {
  const std::string_view trimmed = TrimmedFront(text);
  for (const std::string_view prefix : {"ext:", "ext-ip:", "ext-domain:"}) {
    if (StartsWithFolded(trimmed, prefix)) return true;
  }
  return false;
}

Check DomainEntry() {
  const Check text = Text(kEntryMost);
  return Leaf(
      [text](const Json& value, const std::string& place) -> Json {
        const std::string entry = text(value, place).get<std::string>();
        if (NamesAssetFile(entry)) RefuseAsset(place);
        const std::string_view trimmed = TrimmedFront(entry);
        if (entry.empty() || StartsWithFolded(trimmed, "geoip:")) Refuse(place);
        if (StartsWithFolded(trimmed, "geosite:") && !IsBuiltInListName(entry)) Refuse(place);
        return entry;
      },
      {"domain:example.net", "full:a.example", "regexp:^ads\\.", "keyword:track",
       "geosite:category-ads-all", "geosite:google@cn", "geosite:geolocation-!cn", "geosite:cn.gov",
       "example.org"});
}

Check IpEntry() {
  const Check range = AddressOrRange();
  return Leaf(
      [range](const Json& value, const std::string& place) -> Json {
        const std::string& text = TextOf(value, place);
        if (NamesAssetFile(text)) RefuseAsset(place);
        if (StartsWithFolded(text, "geoip:")) {
          if (!IsBuiltInListName(text)) Refuse(place);
          return text;
        }
        return range(value, place);
      },
      {"geoip:private", "geoip:!ir", "10.0.0.0/8", "fd00::/8", "1.2.3.4", "0.0.0.0/0", "::/0"});
}

}  // namespace messaging::xray_client

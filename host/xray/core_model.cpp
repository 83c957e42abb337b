#include "host/xray/core_model.h"

#include <array>
#include <cctype>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "host/ipv4_text.h"

namespace host::core_model {
namespace {

// A dotted IPv4 address as the core reads one: no part with a leading zero (the core takes
// such a text for a name, and a resolver may read it as octal).
std::optional<std::uint32_t> Ipv4(std::string_view text) {
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] == '0' && (i == 0 || text[i - 1] == '.') && text[i + 1] != '.') return std::nullopt;
  }
  return ParseDottedIpv4(text);
}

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

std::optional<std::array<std::uint8_t, 16>> ParseIpv6(std::string_view text) {
  std::array<std::uint16_t, 8> groups{};
  int count = 0;
  int gap = -1;
  std::size_t i = 0;
  if (text.substr(0, 2) == "::") {
    gap = 0;
    i = 2;
    if (text.size() == 2) return std::array<std::uint8_t, 16>{};
  }
  while (i < text.size()) {
    if (count == 8) return std::nullopt;
    std::size_t end = i;
    while (end < text.size() && std::isxdigit(static_cast<unsigned char>(text[end]))) ++end;
    if (end < text.size() && text[end] == '.') {
      // A trailing dotted IPv4 address fills the last two groups.
      const auto v4 = Ipv4(text.substr(i));
      if (!v4 || count > 6) return std::nullopt;
      groups[count++] = static_cast<std::uint16_t>(*v4 >> 16);
      groups[count++] = static_cast<std::uint16_t>(*v4 & 0xffff);
      i = text.size();
      break;
    }
    if (end == i || end - i > 4) return std::nullopt;
    groups[count++] =
        static_cast<std::uint16_t>(std::stoul(std::string(text.substr(i, end - i)), nullptr, 16));
    i = end;
    if (i == text.size()) break;
    if (text[i] != ':') return std::nullopt;
    ++i;
    if (i < text.size() && text[i] == ':') {
      if (gap >= 0) return std::nullopt;
      gap = count;
      ++i;
    } else if (i == text.size()) {
      return std::nullopt;
    }
  }
  if (gap < 0 && count != 8) return std::nullopt;
  if (gap >= 0 && count == 8) return std::nullopt;
  std::array<std::uint16_t, 8> full{};
  const int tail = gap < 0 ? 0 : count - gap;
  for (int g = 0; g < (gap < 0 ? count : gap); ++g) full[g] = groups[g];
  for (int g = 0; g < tail; ++g) full[8 - tail + g] = groups[gap + g];
  std::array<std::uint8_t, 16> bytes{};
  for (int g = 0; g < 8; ++g) {
    bytes[2 * g] = static_cast<std::uint8_t>(full[g] >> 8);
    bytes[2 * g + 1] = static_cast<std::uint8_t>(full[g] & 0xff);
  }
  return bytes;
}

bool IsPrivateOrLocalIpv4(std::uint32_t a) {
  const auto in = [a](std::uint32_t net, int bits) {
    return bits == 0 || (a >> (32 - bits)) == (net >> (32 - bits));
  };
  return in(0x00000000, 8) || in(0x0a000000, 8) || in(0x64400000, 10) || in(0x7f000000, 8) ||
         in(0xa9fe0000, 16) || in(0xac100000, 12) || in(0xc0000000, 24) || in(0xc0a80000, 16) ||
         in(0xc6120000, 15) || in(0xe0000000, 3);
}

bool IsLoopbackOrUnspecifiedIpv4(std::uint32_t a) { return (a >> 24) == 127 || (a >> 24) == 0; }

// The IPv4 address an IPv6 literal carries (mapped or compatible form), if any.
std::optional<std::uint32_t> EmbeddedIpv4(const std::array<std::uint8_t, 16>& b) {
  for (int i = 0; i < 10; ++i)
    if (b[i] != 0) return std::nullopt;
  if (!((b[10] == 0xff && b[11] == 0xff) || (b[10] == 0 && b[11] == 0))) return std::nullopt;
  return (std::uint32_t{b[12]} << 24) | (std::uint32_t{b[13]} << 16) | (std::uint32_t{b[14]} << 8) |
         b[15];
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

bool IsIpLiteral(std::string_view text) {
  return Ipv4(text).has_value() ||
         (text.find(':') != std::string_view::npos && ParseIpv6(text).has_value());
}

bool IsLocalHost(std::string_view text) {
  if (const auto v4 = Ipv4(text)) return IsLoopbackOrUnspecifiedIpv4(*v4);
  if (text.find(':') != std::string_view::npos) {
    const auto v6 = ParseIpv6(text);
    if (!v6) return false;
    if (const auto v4 = EmbeddedIpv4(*v6)) return *v4 <= 1 || IsLoopbackOrUnspecifiedIpv4(*v4);
    return false;
  }
  std::string folded;
  for (const char c : text) folded.push_back(static_cast<char>(std::tolower(c)));
  while (!folded.empty() && folded.back() == '.') folded.pop_back();
  return folded == "localhost" ||
         (folded.size() > 10 && folded.compare(folded.size() - 10, 10, ".localhost") == 0);
}

bool IsPrivateOrLocal(std::string_view text) {
  if (IsLocalHost(text)) return true;
  if (const auto v4 = Ipv4(text)) return IsPrivateOrLocalIpv4(*v4);
  if (text.find(':') == std::string_view::npos) return false;
  const auto v6 = ParseIpv6(text);
  if (!v6) return false;
  if (const auto v4 = EmbeddedIpv4(*v6)) return IsPrivateOrLocalIpv4(*v4);
  const std::uint8_t first = (*v6)[0];
  return (first & 0xfe) == 0xfc || (first == 0xfe && ((*v6)[1] & 0xc0) == 0x80) || first == 0xff;
}

bool IsDomainName(std::string_view text) {
  if (text.empty() || text.size() > 253) return false;
  bool letter_in_last = false;
  std::size_t start = 0;
  while (true) {
    const auto dot = text.find('.', start);
    const std::string_view label =
        text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-')
      return false;
    letter_in_last = false;
    for (const char c : label) {
      const auto u = static_cast<unsigned char>(c);
      if (!std::isalnum(u) && c != '-' && c != '_') return false;
      letter_in_last = letter_in_last || std::isalpha(u);
    }
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  // A numeric last label is an address form, not a name.
  return letter_in_last;
}

XrayJson ServerAddress(const XrayJson& value, const std::string& place) {
  const std::string& text = TextOf(value, place);
  if (!(IsIpLiteral(text) || IsDomainName(text)) || IsLocalHost(text)) Refuse(place);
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
  if (!(IsIpLiteral(name) || IsDomainName(name)) || IsLocalHost(name)) Refuse(place);
  return text;
}

XrayJson PublicHostPort(const XrayJson& value, const std::string& place) {
  const std::string& text = TextOf(value, place);
  const auto host = HostOfHostPort(text);
  if (!host) Refuse(place);
  const bool ipv4 = Ipv4(*host).has_value();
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
  if (!(Ipv4(authority) || IsDomainName(authority)) || IsPrivateOrLocal(authority)) Refuse(place);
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

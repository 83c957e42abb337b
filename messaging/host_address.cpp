/*
 * Decides whether a host text is an address, a name, this machine or a private place. A text is
 * split at its dots and joined into up to two IPv4 values, once with octal and hexadecimal
 * prefixes honoured and once as plain decimal; the judging functions ask whether any reading
 * matches. A text with a colon can only pass through the IPv6 parser, and an IPv4 address carried
 * inside the result is judged by the IPv4 rules. Nothing is stored between calls.
 */
#include "messaging/host_address.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace messaging::host_address {
namespace {

// One past the largest 32-bit value, so it fails each range check in Joined, even that for a
// single part, whose limit is this same number.
constexpr std::uint64_t kTooLarge = std::uint64_t{1} << 32;

enum class Radix { kDecimal, kAsWritten };

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // Larger than any base in use, so the one digit test in PartValue rejects other characters too.
  return 99;
}

// One part, as inet_aton reads it (0x hexadecimal, a leading 0 octal, else decimal) or as plain
// decimal; kTooLarge for anything past 32 bits, none for a part that is not a number.
std::optional<std::uint64_t> PartValue(std::string_view part, Radix radix) {
  if (part.empty()) return std::nullopt;
  unsigned base = 10;
  // A lone "0" stays decimal; the size test also keeps part[0] valid once the prefix is taken off.
  if (radix == Radix::kAsWritten && part.size() > 1 && part[0] == '0') {
    base = 8;
    part.remove_prefix(1);
    if (part[0] == 'x' || part[0] == 'X') {
      // A bare "0x" is zero to some readers.
      base = 16;
      part.remove_prefix(1);
    }
  }
  std::uint64_t value = 0;
  for (const char c : part) {
    const int digit = DigitValue(c);
    if (digit >= static_cast<int>(base)) return std::nullopt;
    // Clamping at each step keeps the product within 64 bits however long the part is, and a
    // clamped value stays clamped. A huge number thus remains a number, only out of range, which
    // IsDomainName relies on.
    value = std::min(value * base + static_cast<unsigned>(digit), kTooLarge);
  }
  return value;
}

// The parts joined as inet_aton joins them: each but the last one byte, the last the rest.
std::optional<std::uint32_t> Joined(const std::vector<std::string_view>& parts, Radix radix) {
  std::uint64_t address = 0;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    const auto value = PartValue(parts[i], radix);
    if (!value || *value > 0xff) return std::nullopt;
    address |= *value << (24 - 8 * i);
  }
  const auto last = PartValue(parts.back(), radix);
  // The last part fills the bytes the others leave: "127.1" has two parts, so room is 2^24 and the
  // result is 0x7f000001; with four parts room is 256. The shift needs one to four parts: Split
  // never returns none, and Ipv4Readings turns away more than four.
  const std::uint64_t room = std::uint64_t{1} << (8 * (5 - parts.size()));
  if (!last || *last >= room) return std::nullopt;
  return static_cast<std::uint32_t>(address | *last);
}

// Keeps empty parts: "1..2" gives three and an empty text gives one, so callers can reject stray
// dots and may use back() without a check.
std::vector<std::string_view> Split(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const auto dot = text.find('.', start);
    parts.push_back(text.substr(start, dot == std::string_view::npos ? dot : dot - start));
    if (dot == std::string_view::npos) return parts;
    start = dot + 1;
  }
}

bool IsDecimalDottedQuad(std::string_view text) {
  const auto parts = Split(text);
  if (parts.size() != 4) return false;
  for (const std::string_view part : parts) {
    // Without leading zeros, the octal and decimal readings of an accepted quad are the same.
    if (part.empty() || part.size() > 3 || (part.size() > 1 && part[0] == '0')) return false;
    const auto value = PartValue(part, Radix::kDecimal);
    if (!value || *value > 255) return false;
  }
  return true;
}

bool IsThisMachineIpv4(std::uint32_t a) { return (a >> 24) == 127 || (a >> 24) == 0; }

bool IsPrivateOrLocalIpv4(std::uint32_t a) {
  const auto in = [a](std::uint32_t net, int bits) {
    return (a >> (32 - bits)) == (net >> (32 - bits));
  };
  return in(0x00000000, 8) || in(0x0a000000, 8) || in(0x64400000, 10) || in(0x7f000000, 8) ||
         in(0xa9fe0000, 16) || in(0xac100000, 12) || in(0xc0000000, 24) || in(0xc0a80000, 16) ||
         in(0xc6120000, 15) || in(0xe0000000, 3);
}

// The IPv4 address an IPv6 literal carries (mapped or compatible form), if any.
std::optional<std::uint32_t> EmbeddedIpv4(const std::array<std::uint8_t, 16>& b) {
  for (int i = 0; i < 10; ++i)
    if (b[i] != 0) return std::nullopt;
  // The all-zero form also takes in "::" and "::1", as the values 0 and 1.
  if (!((b[10] == 0xff && b[11] == 0xff) || (b[10] == 0 && b[11] == 0))) return std::nullopt;
  return (std::uint32_t{b[12]} << 24) | (std::uint32_t{b[13]} << 16) | (std::uint32_t{b[14]} << 8) |
         b[15];
}

std::optional<std::array<std::uint8_t, 16>> Ipv6Of(std::string_view text) {
  if (text.find(':') == std::string_view::npos) return std::nullopt;
  return ParseIpv6(text);
}

}  // namespace

std::vector<std::uint32_t> Ipv4Readings(std::string_view text) {
  // Only one trailing dot goes; a second leaves an empty part, which fails both readings.
  if (text.size() > 1 && text.back() == '.') text.remove_suffix(1);
  const auto parts = Split(text);
  std::vector<std::uint32_t> readings;
  if (parts.size() > 4) return readings;
  for (const Radix radix : {Radix::kAsWritten, Radix::kDecimal}) {
    const auto address = Joined(parts, radix);
    if (address && std::find(readings.begin(), readings.end(), *address) == readings.end())
      readings.push_back(*address);
  }
  return readings;
}

std::optional<std::array<std::uint8_t, 16>> ParseIpv6(std::string_view text) {
  std::array<std::uint16_t, 8> groups{};
  int count = 0;
  // The number of groups read before "::", or -1 while none has been seen.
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
      const std::string_view v4 = text.substr(i);
      // The dotted part needs two free groups. The strict check also guarantees that the reading
      // below exists, so front() is valid.
      if (!IsDecimalDottedQuad(v4) || count > 6) return std::nullopt;
      const std::uint32_t value = Ipv4Readings(v4).front();
      groups[count++] = static_cast<std::uint16_t>(value >> 16);
      groups[count++] = static_cast<std::uint16_t>(value & 0xffff);
      i = text.size();
      break;
    }
    if (end == i || end - i > 4) return std::nullopt;
    std::uint16_t group = 0;
    for (std::size_t k = i; k < end; ++k)
      group = static_cast<std::uint16_t>(group * 16 + DigitValue(text[k]));
    groups[count++] = group;
    i = end;
    if (i == text.size()) break;
    if (text[i] != ':') return std::nullopt;
    ++i;
    // A second colon marks the gap, which may occur once. A single colon must be followed by a
    // group, so "1:" fails while "1::" passes.
    if (i < text.size() && text[i] == ':') {
      if (gap >= 0) return std::nullopt;
      gap = count;
      ++i;
    } else if (i == text.size()) {
      return std::nullopt;
    }
  }
  if (gap < 0 && count != 8) return std::nullopt;
  // The "::" has to stand for at least one group.
  if (gap >= 0 && count == 8) return std::nullopt;
  std::array<std::uint16_t, 8> full{};
  // Groups after the gap move to the end: "1::8" has count 2 and gap 1, so tail is 1, full[0] is
  // 1, full[7] is 8 and the rest stay zero.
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

bool IsCanonicalAddress(std::string_view text) {
  return IsDecimalDottedQuad(text) || Ipv6Of(text).has_value();
}

bool IsAddress(std::string_view text) {
  return !Ipv4Readings(text).empty() || Ipv6Of(text).has_value();
}

bool IsDomainName(std::string_view text) {
  if (text.empty() || text.size() > 253) return false;
  bool letter_in_last = false;
  // An empty label fails, so a name with a trailing dot is not accepted here, although
  // IsThisMachine ignores such dots.
  for (const std::string_view label : Split(text)) {
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-')
      return false;
    // Reset for each label, so that after the loop it tells of the last one alone.
    letter_in_last = false;
    for (const char c : label) {
      const auto u = static_cast<unsigned char>(c);
      if (!std::isalnum(u) && c != '-' && c != '_') return false;
      letter_in_last = letter_in_last || std::isalpha(u);
    }
  }
  // A numeric last label, or labels that are all numbers (in range or not, so that no reader
  // that wraps a large one reads an address), is an address form.
  const auto labels = Split(text);
  // Catches texts such as "0x7f.0x1", whose last label has a letter and is still a number.
  const bool numbers = std::all_of(labels.begin(), labels.end(), [](std::string_view label) {
    return PartValue(label, Radix::kAsWritten) || PartValue(label, Radix::kDecimal);
  });
  return letter_in_last && !numbers;
}

bool IsThisMachine(std::string_view text) {
  const auto readings = Ipv4Readings(text);
  if (std::any_of(readings.begin(), readings.end(), IsThisMachineIpv4)) return true;
  if (const auto v6 = Ipv6Of(text)) {
    const auto v4 = EmbeddedIpv4(*v6);
    return v4 && (*v4 <= 1 || IsThisMachineIpv4(*v4));
  }
  std::string folded;
  for (const char c : text)
    folded.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  while (!folded.empty() && folded.back() == '.') folded.pop_back();
  constexpr std::string_view kUnder = ".localhost";
  // The size test asks for something before the dot, so ".localhost" alone does not match.
  return folded == "localhost" || (folded.size() > kUnder.size() && folded.ends_with(kUnder));
}

bool IsPrivateOrLocal(std::string_view text) {
  if (IsThisMachine(text)) return true;
  const auto readings = Ipv4Readings(text);
  if (std::any_of(readings.begin(), readings.end(), IsPrivateOrLocalIpv4)) return true;
  const auto v6 = Ipv6Of(text);
  if (!v6) return false;
  if (const auto v4 = EmbeddedIpv4(*v6)) return IsPrivateOrLocalIpv4(*v4);
  const std::uint8_t first = (*v6)[0];
  // Unique-local fc00::/7, link-local fe80::/10, site-local fec0::/10, multicast ff00::/8.
  return (first & 0xfe) == 0xfc || (first == 0xfe && ((*v6)[1] & 0x80) == 0x80) || first == 0xff;
}

}  // namespace messaging::host_address

/*
 * Reads the PEM objects of an inline key block into raw bytes and writes them back in one fixed
 * form. A table gives each block tag the labels it accepts, and the label decides between
 * hexadecimal and base64. Reading keeps the label of the open object as its state: without one,
 * lines are searched for a BEGIN; with one, they are gathered until the matching END and then
 * decoded. Writing encodes the bytes anew, so the input's own line breaks do not survive.
 */
#include "host/openvpn/openvpn_key_data.h"

#include <algorithm>
#include <array>

namespace host {
namespace {

constexpr std::string_view kStaticKeyLabel = "OpenVPN Static key V1";
// A static key is 2048 bits.
constexpr std::size_t kStaticKeyBytes = 256;
constexpr std::string_view kBegin = "-----BEGIN ";
constexpr std::string_view kEnd = "-----END ";
constexpr std::string_view kDashes = "-----";
constexpr std::string_view kBase64 =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// What one block tag accepts. With `single` false a block may hold several objects, such as a
// certificate chain in "ca", or "EC PARAMETERS" followed by "EC PRIVATE KEY" in "key".
struct KeyBlockRules {
  std::string_view tag;
  std::vector<std::string_view> labels;
  bool single;  // exactly one object
};

const std::array<KeyBlockRules, 7>& Rules() {
  static const std::array<KeyBlockRules, 7> rules = {{
      {"ca", {"CERTIFICATE"}, false},
      {"cert", {"CERTIFICATE"}, false},
      {"extra-certs", {"CERTIFICATE"}, false},
      {"key",
       {"PRIVATE KEY", "RSA PRIVATE KEY", "EC PRIVATE KEY", "EC PARAMETERS",
        "ENCRYPTED PRIVATE KEY"},
       false},
      {"tls-auth", {kStaticKeyLabel}, true},
      {"tls-crypt", {kStaticKeyLabel}, true},
      {"tls-crypt-v2", {"OpenVPN tls-crypt-v2 client key"}, true},
  }};
  return rules;
}

const KeyBlockRules* RulesOf(std::string_view tag) {
  for (const auto& rules : Rules()) {
    if (rules.tag == tag) return &rules;
  }
  return nullptr;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Appends to `bytes` as it goes, so a failure midway leaves what was decoded before it. "4f"
// becomes 4 * 16 + 15 = 79.
bool DecodeHex(std::string_view text, std::string* bytes) {
  if (text.size() % 2 != 0) return false;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int high = HexValue(text[i]);
    const int low = HexValue(text[i + 1]);
    if (high < 0 || low < 0) return false;
    *bytes += static_cast<char>(high * 16 + low);
  }
  return true;
}

// Strict: whole groups of four, padding only at the end.
bool DecodeBase64(std::string_view text, std::string* bytes) {
  if (text.empty() || text.size() % 4 != 0) return false;
  std::size_t padding = 0;
  while (padding < 2 && text[text.size() - 1 - padding] == '=') ++padding;
  std::uint32_t group = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::size_t value = 0;
    // Only the one or two trailing '=' skip the lookup; one further in is not in the alphabet and
    // fails.
    if (i < text.size() - padding) {
      value = kBase64.find(text[i]);
      if (value == std::string_view::npos) return false;
    }
    // Four 6-bit values fill 24 bits, which make three bytes; padding counts as zero. "TWE=" gives
    // 19, 22, 4 and 0, so the group is 0x4D6100: "M", "a" and a zero byte that the resize below
    // drops.
    group = (group << 6) | static_cast<std::uint32_t>(value);
    if (i % 4 == 3) {
      *bytes += static_cast<char>(group >> 16);
      *bytes += static_cast<char>((group >> 8) & 0xFF);
      *bytes += static_cast<char>(group & 0xFF);
      group = 0;
    }
  }
  bytes->resize(bytes->size() - padding);
  return true;
}

void EncodeBase64(std::string_view bytes, std::string* out) {
  std::string& text = *out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    std::uint32_t group = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) group |= static_cast<unsigned char>(bytes[i + 2]);
    text += kBase64[(group >> 18) & 63];
    text += kBase64[(group >> 12) & 63];
    // Missing input bytes become '=': "Ma" has no third byte and ends up as "TWE=".
    text += i + 1 < bytes.size() ? kBase64[(group >> 6) & 63] : '=';
    text += i + 2 < bytes.size() ? kBase64[group & 63] : '=';
  }
}

}  // namespace

bool IsOpenVpnKeyBlock(std::string_view tag) { return RulesOf(tag) != nullptr; }

std::optional<OpenVpnKeyDataError> ReadOpenVpnKeyData(std::string_view tag,
                                                      const std::vector<OpenVpnBlockLine>& lines,
                                                      std::size_t closing_line,
                                                      std::vector<OpenVpnKeyObject>* objects) {
  const KeyBlockRules* rules = RulesOf(tag);
  const std::string block = "<" + std::string(tag) + ">";
  if (!rules) return OpenVpnKeyDataError{closing_line, "ends an unknown block " + block};
  std::optional<std::string> label;  // of the object being read
  std::size_t begin_line = 0;
  WipedText body;
  for (const auto& [number, text] : lines) {
    if (text.empty()) continue;
    if (!label) {
      // The size test demands a name of at least one character: "-----BEGIN -----" is 16 long,
      // exactly the two parts together, and so falls to the refusal below.
      if (StartsWith(text, kBegin) && text.size() > kBegin.size() + kDashes.size() &&
          text.substr(text.size() - kDashes.size()) == kDashes) {
        const std::string_view name =
            text.substr(kBegin.size(), text.size() - kBegin.size() - kDashes.size());
        if (std::find(rules->labels.begin(), rules->labels.end(), name) == rules->labels.end())
          return OpenVpnKeyDataError{number, "begins a PEM object " + block + " does not take"};
        label = std::string(name);
        begin_line = number;
      } else if (StartsWith(text, kDashes)) {
        return OpenVpnKeyDataError{number, "is not PEM data"};
      }
      continue;  // text around the objects
    }
    // The END must carry the label of the BEGIN. Any other line with a dash fails the character
    // check below, since '-' is in neither alphabet; so a header such as "Proc-Type: 4,ENCRYPTED"
    // is refused too.
    if (text == std::string(kEnd) + *label + std::string(kDashes)) {
      OpenVpnKeyObject object{*label, WipedText()};
      const bool hex = *label == kStaticKeyLabel;
      const bool decoded = hex ? DecodeHex(body.str(), &object.bytes.str())
                               : DecodeBase64(body.str(), &object.bytes.str());
      // An empty hexadecimal body decodes without error, hence the separate test for no bytes. A
      // static key needs exactly 512 digits. The BEGIN line is named because the fault belongs to
      // the body as a whole.
      if (!decoded || object.bytes.empty() || (hex && object.bytes.str().size() != kStaticKeyBytes))
        return OpenVpnKeyDataError{begin_line, "begins a PEM object that does not decode"};
      // Objects read before a later error stay in the vector, so its content counts only when no
      // error is returned.
      objects->push_back(std::move(object));
      label.reset();
      body = WipedText();
      continue;
    }
    for (const char c : text) {
      const bool allowed = *label == kStaticKeyLabel
                               ? HexValue(c) >= 0
                               : kBase64.find(c) != std::string_view::npos || c == '=';
      if (!allowed) return OpenVpnKeyDataError{number, "is not PEM data"};
    }
    body.str() += text;
  }
  if (label) return OpenVpnKeyDataError{begin_line, "begins a PEM object that has no END line"};
  // This test and the next count the whole vector, so it must come in empty.
  if (objects->empty())
    return OpenVpnKeyDataError{closing_line, "ends " + block + " without PEM data"};
  if (rules->single && objects->size() != 1)
    return OpenVpnKeyDataError{closing_line, "ends " + block + " with more than one key"};
  return std::nullopt;
}

void WriteOpenVpnKeyObject(const OpenVpnKeyObject& object, std::string* out) {
  const bool hex = object.label == kStaticKeyLabel;
  WipedText body;
  std::size_t width = 64;
  if (hex) {
    static constexpr char kDigits[] = "0123456789abcdef";
    for (const char c : object.bytes.str()) {
      const auto byte = static_cast<unsigned char>(c);
      body.str() += kDigits[byte >> 4];
      body.str() += kDigits[byte & 0x0F];
    }
    width = 32;
  } else {
    EncodeBase64(object.bytes.str(), &body.str());
  }
  *out += std::string(kBegin) + object.label + std::string(kDashes) + "\n";
  // The last line may be shorter: 100 base64 characters give lines of 64 and 36. The 512 digits of
  // a static key give 16 full lines.
  for (std::size_t at = 0; at < body.str().size(); at += width) {
    *out += std::string_view(body.str()).substr(at, width);
    *out += '\n';
  }
  *out += std::string(kEnd) + object.label + std::string(kDashes) + "\n";
}

}  // namespace host

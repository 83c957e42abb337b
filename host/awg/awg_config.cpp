/*
 * Turns a JSON envelope into the text of a tunnel configuration with an [Interface] and a [Peer]
 * section. BuildAwgConfig parses the envelope and hands it to Build, which reads and checks the
 * fields first and only then writes lines, so a refusal leaves the caller's config as it was.
 * Fields are read through JsonFieldText, which trims them and treats an empty one as absent. The
 * private and preshared key strings and the parsed document are wiped on every way out.
 */
#include "host/awg/awg_config.h"

#include <charconv>
#include <vector>

#include "host/secure_wipe.h"
#include "host/xray/bounded_json.h"

namespace host {
namespace {

constexpr const char* kObfuscationKeys[] = {"Jc", "Jmin", "Jmax", "S1", "S2", "S3", "S4", "H1",
                                            "H2", "H3",   "H4",   "I1", "I2", "I3", "I4", "I5"};

std::string_view Trim(std::string_view text, std::string_view blanks) {
  const auto first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

// A value that would end its line early and start another directive.
bool HasLineBreak(std::string_view text) {
  // The length 3 is needed: built from the literal alone, the view would end before the NUL, and a
  // NUL inside a value would pass.
  return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// The pointer aims into `value` itself, so it holds only while the document is neither changed nor
// freed.
const XrayJson* Member(const XrayJson& value, const char* name) {
  if (!value.is_object()) return nullptr;
  const auto it = value.find(name);
  return it == value.end() ? nullptr : &*it;
}

// Checks every value that reaches the text before anything is written.
class LineGuard {
 public:
  // The field, refused when it holds a line break.
  std::optional<std::string> Text(const XrayJson& value, const char* name, const char* owner) {
    auto text = JsonFieldText(value, name);
    // Only the first refusal is kept, and the text is returned even so: the caller must look at
    // reason() before it writes anything.
    if (text && HasLineBreak(*text) && reason_.empty())
      reason_ = std::string(owner) + name + " contains a line break";
    return text;
  }
  void Check(std::string_view text, const std::string& field) {
    if (HasLineBreak(text) && reason_.empty()) reason_ = field + " contains a line break";
  }
  const std::string& reason() const { return reason_; }

 private:
  std::string reason_;
};

// Zeroes every string the document holds before it is freed: the envelope carries keys.
void WipeJsonStrings(XrayJson& json) {
  if (json.is_string()) {
    // get_ref reaches the stored string itself; wiping a copy would leave the original in memory.
    SecureWipe(json.get_ref<std::string&>());
  } else if (json.is_structured()) {
    for (auto& item : json) WipeJsonStrings(item);
  }
}

bool Build(const XrayJson& envelope, std::size_t envelope_size, std::string* config,
           std::string* reason);

}  // namespace

std::optional<std::string> JsonFieldText(const XrayJson& value, const char* name) {
  const XrayJson* member = Member(value, name);
  if (!member) return std::nullopt;
  std::string text;
  if (member->is_string()) {
    text = member->get_ref<const std::string&>();
  } else if (member->is_number_unsigned()) {
    // Asked before is_number_integer, which also holds for unsigned numbers: read as signed,
    // 18446744073709551615 would come out as -1.
    text = std::to_string(member->get<std::uint64_t>());
  } else if (member->is_number_integer()) {
    text = std::to_string(member->get<std::int64_t>());
  } else {
    return std::nullopt;
  }
  const std::string_view cut = Trim(text, " \t\r\n");
  std::optional<std::string> result;
  if (!cut.empty()) result = std::string(cut);
  // The untrimmed copy may hold a key, so it is wiped here; the returned text is the caller's to
  // wipe.
  SecureWipe(text);
  return result;
}

std::optional<std::int64_t> JsonFieldInteger(const XrayJson& value, const char* name) {
  const auto text = JsonFieldText(value, name);
  if (!text) return std::nullopt;
  std::string_view digits = *text;
  // from_chars accepts a leading minus but no plus, so the sign is cut off and only a minus is put
  // back: "+25" is parsed as "25".
  bool negative = false;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  // Refuses a second sign: "+-5" would otherwise reach from_chars as "-5" and be accepted.
  if (digits.empty() || digits.front() == '+' || digits.front() == '-') return std::nullopt;
  std::string signed_digits;
  signed_digits.reserve(digits.size() + 1);
  if (negative) signed_digits.push_back('-');
  signed_digits.append(digits);
  std::int64_t number = 0;
  const char* end = signed_digits.data() + signed_digits.size();
  const auto [ptr, ec] = std::from_chars(signed_digits.data(), end, number);
  // Overflow sets ec, and trailing characters leave ptr short of the end: "1280x" stops at the x
  // and is refused.
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return number;
}

std::string FirstListItem(std::string_view text) {
  // Without a comma, find gives npos and substr keeps the whole text. "a , b" gives "a", and ",b"
  // gives an empty string.
  return std::string(Trim(text.substr(0, text.find(',')), " \t"));
}

// Writes the value as it stands, so line breaks must be refused before this call, as Build does
// with its guard.
void WriteConfigLine(std::string& out, const char* key, const XrayJson& data) {
  if (auto text = JsonFieldText(data, key)) {
    out.append(key).append(" = ").append(*text).push_back('\n');
    SecureWipe(*text);
  }
}

bool BuildAwgConfig(const std::string& envelope_text, std::string* config, std::string* reason) {
  XrayJson envelope = ParseBoundedJson(envelope_text);
  // A destructor does the wiping so that it also happens when Build throws. Declared after the
  // envelope, it runs before the envelope is freed.
  struct Wiper {
    XrayJson& json;
    ~Wiper() { WipeJsonStrings(json); }
  } wiper{envelope};
  return Build(envelope, envelope_text.size(), config, reason);
}

namespace {

bool Build(const XrayJson& envelope, std::size_t envelope_size, std::string* config,
           std::string* reason) {
  if (!envelope.is_object()) {
    *reason = "envelope is not a valid JSON object";
    return false;
  }
  const XrayJson* data = Member(envelope, "awg_config_data");
  if (!data || !data->is_object()) {
    *reason = "envelope has no awg_config_data object";
    return false;
  }
  const char* kData = "awg_config_data.";
  LineGuard guard;
  // Declared before WipeKeys, which holds references to them, and filled later, so a return in
  // between wipes whichever is set.
  std::optional<std::string> private_key, preshared;
  struct WipeKeys {
    std::optional<std::string>& a;
    std::optional<std::string>& b;
    ~WipeKeys() {
      if (a) SecureWipe(*a);
      if (b) SecureWipe(*b);
    }
  } wipe_keys{private_key, preshared};
  private_key = guard.Text(*data, "client_priv_key", kData);
  if (!private_key) {
    *reason = "awg_config_data.client_priv_key missing";
    return false;
  }
  const auto public_key = guard.Text(*data, "server_pub_key", kData);
  if (!public_key) {
    *reason = "awg_config_data.server_pub_key missing";
    return false;
  }
  // Read without the guard because only the first list item is written; that item is checked once
  // it is cut out.
  const auto client_ip = JsonFieldText(*data, "client_ip");
  if (!client_ip) {
    *reason = "awg_config_data.client_ip missing";
    return false;
  }
  const std::string address = FirstListItem(*client_ip);
  if (address.empty()) {
    *reason = "awg_config_data.client_ip is empty";
    return false;
  }
  guard.Check(address, "awg_config_data.client_ip");
  auto host = guard.Text(*data, "hostName", kData);
  // The envelope's host is only a fallback: one in awg_config_data that holds a line break is
  // refused, not replaced.
  if (!host) host = guard.Text(envelope, "hostName", "");
  if (!host) {
    *reason = "no endpoint host in awg_config_data or envelope";
    return false;
  }
  const auto port = JsonFieldInteger(*data, "port");
  if (!port || *port < 1 || *port > 65535) {
    *reason = "awg_config_data.port missing or out of range";
    return false;
  }

  std::vector<std::string> allowed;
  if (const XrayJson* list = Member(*data, "allowed_ips"); list && list->is_array()) {
    for (const auto& item : *list) {
      if (!item.is_string() || item.get_ref<const std::string&>().empty()) continue;
      allowed.push_back(item.get<std::string>());
      guard.Check(allowed.back(), "awg_config_data.allowed_ips");
    }
  }
  // A list that is absent, not an array or without a usable string ends up here, and all IPv4
  // traffic is routed to the peer.
  if (allowed.empty()) allowed.push_back("0.0.0.0/0");

  std::vector<std::string> dns;
  for (const char* name : {"dns1", "dns2"})
    if (auto server = guard.Text(envelope, name, "")) dns.push_back(*server);
  const std::int64_t mtu = JsonFieldInteger(*data, "mtu").value_or(1280);
  // Only the guard's verdict is wanted here; WriteConfigLine reads the same fields again when it
  // writes them.
  for (const char* key : kObfuscationKeys) guard.Text(*data, key, kData);
  preshared = guard.Text(*data, "psk_key", kData);
  const auto keep_alive = JsonFieldInteger(*data, "persistent_keep_alive");
  // Line breaks found in any guarded field are refused here, after the missing-field checks, and
  // no later path returns false.
  if (!guard.reason().empty()) {
    *reason = guard.reason();
    return false;
  }

  // Every value comes from the envelope once, so the text never outgrows this: no
  // reallocation leaves an unwiped copy behind.
  std::string out;
  // The extra 1024 covers what the envelope does not supply, such as headings, separators and
  // default values.
  out.reserve(envelope_size + 1024);
  auto line = [&out](std::string_view key, std::string_view value) {
    out.append(key).append(" = ").append(value).push_back('\n');
  };
  out += "[Interface]\n";
  line("PrivateKey", *private_key);
  line("Address", address);
  if (!dns.empty()) line("DNS", dns.size() > 1 ? dns[0] + ", " + dns[1] : dns[0]);
  line("MTU", std::to_string(mtu));
  for (const char* key : kObfuscationKeys) WriteConfigLine(out, key, *data);
  out += "\n[Peer]\n";
  line("PublicKey", *public_key);
  if (preshared) line("PresharedKey", *preshared);
  out += "AllowedIPs = ";
  for (std::size_t i = 0; i < allowed.size(); ++i) out.append(i ? ", " : "").append(allowed[i]);
  out += '\n';
  line("Endpoint", *host + ':' + std::to_string(*port));
  // Zero is treated like an absent field, and no line is written.
  if (keep_alive && *keep_alive != 0) line("PersistentKeepalive", std::to_string(*keep_alive));
  // The caller's old text may hold keys too, so it is wiped before the move replaces it.
  SecureWipe(*config);
  *config = std::move(out);
  return true;
}

}  // namespace

}  // namespace host

/*
 * Gives typed access to settings that PreferencesStore keeps mainly as texts. A getter fetches the
 * text, decrypts or parses it and falls back to a default when it is missing or unusable; a setter
 * formats its value and passes it down, where memory changes at once and the result says whether
 * the file can follow. Encrypted entries use one of two key pairs, and reading needs the pair used
 * for writing. The clearing methods remove groups of keys and also reset the token that
 * ProcessValues holds in memory.
 */
#include "app/data/storage/shared_store.h"

#include <cctype>
#include <charconv>
#include <cmath>

#include "app/core/config/key_provider.h"
#include "app/core/context.h"
#include "app/core/utils/date_time.h"
#include "app/core/utils/json_limits.h"
#include "app/data/storage/local_storage_provider.h"
#include "app/data/storage/preferences_store.h"
#include "app/data/storage/process_values.h"
#include "app/data/storage/storage_hooks.h"
#include "app/data/storage/stored_value_cipher.h"

namespace app {

namespace keys = storage_keys;

namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// The whole trimmed text must be a number that fits: " +12 " gives 12, while "12a", "1.5", an
// empty text or an overflow gives none. from_chars does not accept a leading plus, so it is cut
// off first.
std::optional<long long> parseInt(std::string_view text) {
  text = trim(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  long long value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Same rules as parseInt, with fractions and exponents allowed: "1536.0" and "1.5e-7" both read
// back. from_chars ignores the locale, so the decimal sign is a point on any system.
std::optional<double> parseDouble(std::string_view text) {
  text = trim(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

SharedStore::SharedStore(Context& ctx) : ctx_(ctx) {}

PreferencesStore& SharedStore::prefs() const { return ctx_.get<LocalStorageProvider>().prefs(); }

// --- Raw access ------------------------------------------------------------------------------

std::optional<std::string> SharedStore::get(std::string_view key) const {
  return prefs().getString(key);
}

// The default stands in only when the key yields no text; a stored empty text is returned as it
// is.
std::string SharedStore::get(std::string_view key, std::string_view defaultValue) const {
  return prefs().getString(key).value_or(std::string(defaultValue));
}

std::optional<PreferencesStore::SharedText> SharedStore::getShared(std::string_view key) const {
  return prefs().sharedString(key);
}

// Goes through the shared text so that a large value need not be copied just to learn whether it
// is there. An empty text counts as not held.
bool SharedStore::holds(std::string_view key) const {
  const std::optional<PreferencesStore::SharedText> text = prefs().sharedString(key);
  return text && !text->text.empty();
}

// Runs before the preferences are touched, so the counters also rise when the value turns out to
// be the same or the write is refused. A changed counter therefore means "look again", not "the
// content differs".
void SharedStore::countChange(std::string_view key) {
  if (key == keys::kLoginRp) ++dashboardChanges_;
  if (key == keys::kSelectedProtocol) ++selectedProtocolChanges_;
}

bool SharedStore::set(std::string_view key, std::string value) {
  countChange(key);
  // Forgets an earlier refusal, which lastFailure() would otherwise report in place of the outcome
  // of this change.
  refused_ = StorageFailure::kNone;
  return prefs().setString(key, std::move(value));
}

// The value must have been prepared under this same key, because the prepared member text carries
// the member's name as well as its value.
bool SharedStore::setPrepared(std::string_view key, PreferencesStore::PreparedText value) {
  countChange(key);
  refused_ = StorageFailure::kNone;
  return prefs().setPrepared(key, std::move(value));
}

bool SharedStore::remove(std::string_view key) {
  countChange(key);
  refused_ = StorageFailure::kNone;
  return prefs().remove(key);
}

void SharedStore::setFailureListener(std::function<void(StorageFailure)> listener) {
  prefs().setFailureListener(std::move(listener));
}

StorageFailure SharedStore::lastFailure() const {
  // A refusal noted in this class comes first; without one, the preferences' own last failure is
  // the answer.
  return refused_ != StorageFailure::kNone ? refused_ : prefs().lastFailure();
}

// --- Encrypted values ------------------------------------------------------------------------

std::string SharedStore::encryptWith(std::string_view text, bool tokenPair) const {
  const KeyProvider keys;
  // The token has its own key and vector. The flag must be the same for encryptWith and
  // decryptWith on a given entry, or the text will not come back.
  const std::string key = tokenPair ? keys.ENCRYPT_KEY_TOKEN() : keys.ENCRYPT_KEY();
  const std::string iv = tokenPair ? keys.ENCRYPT_KEY_IV_TOKEN() : keys.ENCRYPT_KEY_IV();
  // A failed encryption becomes an empty text, which the two setters take as the sign to store
  // nothing and return false.
  return stored_value_cipher::encrypt(text, key, iv).value_or("");
}

// Returns an empty text for a missing key, an empty value and a failed decryption alike, so a
// caller cannot tell these apart.
std::string SharedStore::decryptWith(std::string_view key, bool tokenPair) const {
  const std::string stored = get(key, "");
  if (stored.empty()) return "";
  const KeyProvider keys;
  const std::string k = tokenPair ? keys.ENCRYPT_KEY_TOKEN() : keys.ENCRYPT_KEY();
  const std::string iv = tokenPair ? keys.ENCRYPT_KEY_IV_TOKEN() : keys.ENCRYPT_KEY_IV();
  return stored_value_cipher::decrypt(stored, k, iv).value_or("");
}

bool SharedStore::setEncrypted(std::string_view key, std::string_view text) {
  // An empty text is reported as success without a write, and the key keeps what it held. Use
  // remove() to erase an entry.
  if (text.empty()) return true;
  std::string hex = encryptWith(text, false);
  if (hex.empty()) return false;  // no usable key pair
  return set(key, std::move(hex));
}

std::string SharedStore::getEncrypted(std::string_view key) const {
  return decryptWith(key, false);
}

// Changes the stored token only. The copy in ProcessValues stays as it was until its setToken is
// called.
bool SharedStore::setEncryptedToken(std::string_view text) {
  if (text.empty()) return true;
  std::string hex = encryptWith(text, true);
  if (hex.empty()) return false;
  return set(keys::kToken, std::move(hex));
}

std::string SharedStore::getEncryptedToken() const { return decryptWith(keys::kToken, true); }

std::optional<nlohmann::ordered_json> SharedStore::getEncryptedJson(std::string_view key) const {
  const std::string text = getEncrypted(key);
  // A missing or undecryptable entry arrives here as an empty text, which is not valid JSON.
  return json::parseBounded(text);
}

bool SharedStore::setEncryptedJson(std::string_view key, const nlohmann::ordered_json& value) {
  // Compact output with non-ASCII characters left as they are. The replace handler puts U+FFFD in
  // place of invalid UTF-8; the default handler would throw instead.
  return setEncrypted(key,
                      value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

std::optional<nlohmann::ordered_json> SharedStore::getJson(std::string_view key) const {
  const std::string text = get(key, "");
  return json::parseBounded(text);
}

bool SharedStore::setJson(std::string_view key, const nlohmann::ordered_json& value) {
  return set(key, value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

// --- Flags -----------------------------------------------------------------------------------

bool SharedStore::flag(std::string_view key) const {
  // The import of the older settings file keeps its flags as booleans.
  if (const auto* raw = prefs().value(key); raw && raw->is_boolean()) return raw->get<bool>();
  // Only the exact text "1" means true. A missing key, "0" or "true" reads as false, while an
  // integer 1 counts as true through its text form.
  return get(key, "0") == "1";
}

// Stores a text, so a flag held as a JSON boolean becomes "1" or "0" at its first set; flag()
// reads both forms.
bool SharedStore::setFlag(std::string_view key, bool value) { return set(key, value ? "1" : "0"); }

bool SharedStore::isDirectDomain() const { return flag(keys::kDirectDomain); }
bool SharedStore::getShowSystemApps() const { return flag(keys::kShowSystemApps); }
bool SharedStore::isGpsSpoofingOn() const { return flag(keys::kGpsSpoofing); }
bool SharedStore::getIsExpire() const { return flag(keys::kIsExpire); }
bool SharedStore::isConnectedToForceVpn() const { return flag(keys::kIsConnectToForceVpn); }
bool SharedStore::isConnectedNormalVpn() const { return flag(keys::kIsConnectedNormalVpn); }
bool SharedStore::isDirectSelectedApp() const { return flag(keys::kDirectSelectedApp); }

bool SharedStore::setDirectDomain(bool v) { return setFlag(keys::kDirectDomain, v); }
bool SharedStore::setShowSystemApps(bool v) { return setFlag(keys::kShowSystemApps, v); }
bool SharedStore::setIsExpire(bool v) { return setFlag(keys::kIsExpire, v); }
bool SharedStore::setIsConnectedToForceVpn(bool v) {
  return setFlag(keys::kIsConnectToForceVpn, v);
}
bool SharedStore::setIsConnectedNormalVpn(bool v) {
  return setFlag(keys::kIsConnectedNormalVpn, v);
}
bool SharedStore::setDirectSelectedApp(bool v) { return setFlag(keys::kDirectSelectedApp, v); }
bool SharedStore::setIsCurrentConfigFastest(bool v) {
  return setFlag(keys::kIsCurrentConfigFastest, v);
}
bool SharedStore::setIsCurrentConfigBalancerFastest(bool v) {
  return setFlag(keys::kIsCurrentConfigFastestBalancer, v);
}
// Only switches the flag on; once the key is removed, it reads as off.
bool SharedStore::setGpsSpoofingOn() { return set(keys::kGpsSpoofing, "1"); }

// --- Texts -----------------------------------------------------------------------------------

std::string SharedStore::getShareVPN() const { return get(keys::kShareVpn, "0"); }
std::string SharedStore::getIsCurrentConfigFastest() const {
  return get(keys::kIsCurrentConfigFastest, "0");
}
std::string SharedStore::getIsCurrentConfigBalancerFastest() const {
  return get(keys::kIsCurrentConfigFastestBalancer, "0");
}
std::string SharedStore::getKillSwitch() const { return get(keys::kUuid, "0"); }
std::string SharedStore::getSelectedDns() const { return get(keys::kSelectedDns, "0"); }
std::string SharedStore::getSelectedCountry() const { return get(keys::kSelectedCountry, ""); }
std::string SharedStore::getTheme() const { return get(keys::kAppTheme, "light"); }
std::string SharedStore::getAppName() const { return get(keys::kAppName, ""); }
std::string SharedStore::getAppDescription() const { return get(keys::kAppDescription, ""); }
std::string SharedStore::getCacheVersion() const { return get(keys::kCacheVersion, ""); }
std::string SharedStore::getRemoteBaseUrl() const { return get(keys::kRemoteBaseUrl, ""); }
std::string SharedStore::getDomainRoutingMode() const {
  return get(keys::kDomainRoutingMode, "Exclusive");
}
std::string SharedStore::getSplitRoutingMode() const {
  return get(keys::kSplitRoutingMode, "Exclusive");
}
// Has no default, so that a start time never stored differs from one stored as an empty text.
std::optional<std::string> SharedStore::getVpnStartTime() const { return get(keys::kVpnStartTime); }

bool SharedStore::setShareVpnKey(std::string v) { return set(keys::kShareVpn, std::move(v)); }
bool SharedStore::setSelectedDns(std::string v) { return set(keys::kSelectedDns, std::move(v)); }
bool SharedStore::setAppName(std::string v) { return set(keys::kAppName, std::move(v)); }
bool SharedStore::setAppDescription(std::string v) {
  return set(keys::kAppDescription, std::move(v));
}
bool SharedStore::setRemoteBaseUrl(std::string v) {
  return set(keys::kRemoteBaseUrl, std::move(v));
}
bool SharedStore::setDomainRoutingMode(std::string v) {
  return set(keys::kDomainRoutingMode, std::move(v));
}
bool SharedStore::setSplitRoutingMode(std::string v) {
  return set(keys::kSplitRoutingMode, std::move(v));
}
bool SharedStore::setVpnStartTime(std::string v) { return set(keys::kVpnStartTime, std::move(v)); }
bool SharedStore::setLanguage(std::string v) { return set(keys::kCurrentLanguage, std::move(v)); }
// Takes no value: it stamps the store with the version this program is built with. A store without
// the stamp reads as an empty text.
bool SharedStore::setCacheVersion() {
  return set(keys::kCacheVersion, std::string(keys::kCurrentCacheVersion));
}

std::string SharedStore::getLanguage() const { return get(keys::kCurrentLanguage, "fa"); }

// Picks the entry for the current language, then the English one, then none. With no language
// stored and {"en": "Hi"}, it looks for "fa", finds nothing and returns "Hi". An entry that is not
// a string counts as missing.
std::optional<std::string> SharedStore::getLanguage(
    const nlohmann::ordered_json& translations) const {
  if (!translations.is_object()) return std::nullopt;
  if (const auto it = translations.find(getLanguage()); it != translations.end() && it->is_string())
    return it->get<std::string>();
  if (const auto en = translations.find("en"); en != translations.end() && en->is_string())
    return en->get<std::string>();
  return std::nullopt;
}

InterfaceAdapterMode SharedStore::getInterfaceAdapter() const {
  // Any text other than exactly "PROXY" selects TUNNEL, so an unknown value still gives a usable
  // mode.
  return get(keys::kInterfaceAdapter, "TUNNEL") == "PROXY" ? InterfaceAdapterMode::PROXY
                                                           : InterfaceAdapterMode::TUNNEL;
}

bool SharedStore::setInterfaceAdapter(InterfaceAdapterMode mode) {
  return set(keys::kInterfaceAdapter, mode == InterfaceAdapterMode::PROXY ? "PROXY" : "TUNNEL");
}

// --- Numbers ---------------------------------------------------------------------------------

int SharedStore::getSplitTunnelMode() const {
  const std::string text = get(keys::kSplitTunnelMode, "");
  // A stored text decides even when it is not a number, and then gives 0. Only a missing or empty
  // one falls through to the flag below, where true stands for mode 2.
  if (!text.empty()) return static_cast<int>(parseInt(text).value_or(0));
  return isDirectSelectedApp() ? 2 : 0;
}

bool SharedStore::setSplitTunnelMode(int mode) {
  const bool stored = set(keys::kSplitTunnelMode, std::to_string(mode));
  // The flag is set first in the expression so that it is written even when storing the mode
  // failed; the result is true only if both succeeded. Mode 1 stores "1" and a true flag, and the
  // flag alone would read back as 2.
  return setDirectSelectedApp(mode != 0) && stored;
}

std::int64_t SharedStore::getSendTrafficTime() const {
  // The text returned by get() lives until the end of this statement, which keeps parseInt's view
  // valid; do not split the view off into a variable of its own.
  return parseInt(get(keys::kSendTrafficTime, "0")).value_or(0);
}

bool SharedStore::setSendTrafficTime(std::int64_t minutes) {
  return set(keys::kSendTrafficTime, std::to_string(minutes));
}

double SharedStore::getUsageTrafficUp() const {
  return parseDouble(get(keys::kUsageTrafficUp, "0")).value_or(0.0);
}

double SharedStore::getUsageTrafficDown() const {
  return parseDouble(get(keys::kUsageTrafficDown, "0")).value_or(0.0);
}

bool SharedStore::setUsageTrafficUp(double bytes) {
  return set(keys::kUsageTrafficUp, formatDouble(bytes));
}

bool SharedStore::setUsageTrafficDown(double bytes) {
  return set(keys::kUsageTrafficDown, formatDouble(bytes));
}

bool SharedStore::setUsageTraffic(double up, double down) {
  // Both totals go out in one rewrite, so the file does not pair a new upload total with an old
  // download one. This bypasses set() and its countChange, which does not track these two keys.
  return prefs().setStrings(
      {{keys::kUsageTrafficUp, formatDouble(up)}, {keys::kUsageTrafficDown, formatDouble(down)}});
}

// Writes whole numbers below 1e21 in full with ".0" and other values in their shortest form: 1536
// gives "1536.0", 0.5 gives "0.5" and 1e21 gives "1e+21". parseDouble reads these back to the same
// value.
std::string SharedStore::formatDouble(double value) {
  char buf[400];
  if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e21) {
    // Without the fixed format, to_chars picks the shorter notation and 100000 would come out as
    // "1e+05".
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    return std::string(buf, r.ptr) + ".0";
  }
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  std::string out(buf, r.ptr);
  // to_chars pads the exponent to two digits ("1.5e-07"); the shortest form has none.
  if (const auto e = out.find('e'); e != std::string::npos) {
    // For "1.5e-07" the e is at 3, so digits is 5; the zero there is erased and "1.5e-7" remains.
    // The loop bound always leaves one exponent digit.
    std::size_t digits = e + 2;  // past the exponent's sign
    while (digits + 1 < out.size() && out[digits] == '0') out.erase(digits, 1);
  }
  return out;
}

// --- Times -----------------------------------------------------------------------------------

std::string SharedStore::formatTime(const QDateTime& time) {
  return DateTime::fromQDateTime(time).toIso8601();
}

// Tolerates whitespace around the text and returns none when the rest is not an ISO time.
std::optional<QDateTime> SharedStore::parseTime(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
    text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
    text.remove_suffix(1);
  auto parsed = DateTime::parseIso(text);
  if (!parsed) return std::nullopt;
  return parsed->toQDateTime();
}

std::optional<QDateTime> SharedStore::getProxyTrafficLastSyncTime() const {
  const auto text = get(keys::kProxyTrafficLastSyncTime);
  // A time never stored and one that cannot be parsed both come back as none.
  return text ? parseTime(*text) : std::nullopt;
}

std::optional<QDateTime> SharedStore::getLastUpdateServers() const {
  const auto text = get(keys::kLastUpdateServers);
  return text ? parseTime(*text) : std::nullopt;
}

bool SharedStore::setProxyTrafficLastSyncTime(const QDateTime& time) {
  return set(keys::kProxyTrafficLastSyncTime, formatTime(time));
}

bool SharedStore::setLastUpdateServers(const QDateTime& time) {
  return set(keys::kLastUpdateServers, formatTime(time));
}

// --- Clearing --------------------------------------------------------------------------------

void SharedStore::clearUserIdentity() {
  for (auto key : {keys::kUsername, keys::kPassword, keys::kToken, keys::kAuthData}) remove(key);
  // Removing the stored key does not reach the copy in memory, so token() would go on returning
  // the old token. Setting it to an empty text, rather than leaving it unset, also avoids another
  // read from the store, and it moves the session counter unless the token in memory was already
  // empty.
  ctx_.get<ProcessValues>().setToken("");
}

void SharedStore::clearCache(bool withoutIdentities) {
  ++clears_;
  // With withoutIdentities true, the username, password, token and auth data survive; the Warp
  // identity is removed below in either case.
  if (!withoutIdentities) clearUserIdentity();
  // Removed keys fall back to their getters' defaults, the theme to "light" for example. Going
  // through remove() also moves the dashboard and protocol counters. Language, DNS and routing
  // modes are not in the list and stay.
  for (auto key : {keys::kIsCurrentConfigFastest, keys::kLoginRp, keys::kSelectedCountry,
                   keys::kSelectedProtocol, keys::kSelectedVpnService, keys::kAppTheme,
                   keys::kAppDescription, keys::kWarpIdentity})
    remove(key);
  // Runs last, so the hook finds the store already cleared; hooks_ may be unset.
  if (hooks_) hooks_->cleanControllerVars();
}

// The narrower clearing: it keeps the sign-in, theme, country and fastest flag, does not call the
// hook, and also drops the internet provider type, which clearCache leaves alone.
void SharedStore::clearVpnCache() {
  ++clears_;
  for (auto key : {keys::kLoginRp, keys::kSelectedVpnService, keys::kInternetProviderType,
                   keys::kSelectedProtocol, keys::kWarpIdentity})
    remove(key);
}

}  // namespace app

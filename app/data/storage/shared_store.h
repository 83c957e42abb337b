#pragma once

#include <QDateTime>
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "app/core/constant/interface_adapter_mode.h"
#include "app/data/storage/preferences_store.h"
#include "app/data/storage/storage_failure.h"
#include "app/data/storage/storage_keys.h"

namespace app {

class Context;
class StorageHooks;

// The application's settings store, over the preferences store that LocalStorageProvider opens
// at start-up (every operation before LocalStorageProvider::init throws std::logic_error).
// Every value the application writes is a text: flags "1"/"0", times ISO-8601, numbers their
// decimal text, models their JSON text. The values that identify the user's account and
// choices are encrypted (AES-CTR, PKCS#7, lower-case hex).
//
// Writes change memory at once and hand the new file to the preferences store's writer thread;
// each returns false when the change cannot reach the file (see PreferencesStore). A damaged
// stored value never throws: readers give none or the default.
//
// Lives in the Context: ctx.get<SharedStore>(). The model getters and setters (dashboard,
// selected server, ...) live beside the models and use the JSON accessors below.
class SharedStore {
 public:
  explicit SharedStore(Context& ctx);

  // Upward calls (clearCache); may be null.
  void setHooks(StorageHooks* hooks) { hooks_ = hooks; }

  // --- Raw access --------------------------------------------------------------------------
  std::optional<std::string> get(std::string_view key) const;
  std::string get(std::string_view key, std::string_view defaultValue) const;
  // The text under the key for a reader on another thread, without a copy of a large text
  // (PreferencesStore::sharedString).
  std::optional<PreferencesStore::SharedText> getShared(std::string_view key) const;
  // Whether a text other than "" is stored under the key, without copying it.
  bool holds(std::string_view key) const;
  bool set(std::string_view key, std::string value);
  // A large text whose written form was made off this thread (PreferencesStore::prepare).
  bool setPrepared(std::string_view key, PreferencesStore::PreparedText value);
  // Removes the key ("delete").
  bool remove(std::string_view key);
  // Counts the writes and removals of the stored dashboard, so that a store prepared off the UI
  // thread can tell whether a clear or another store came in meanwhile.
  std::uint64_t dashboardChanges() const { return dashboardChanges_; }
  // The same for the stored server group (the selected protocol).
  std::uint64_t selectedProtocolChanges() const { return selectedProtocolChanges_; }
  // Counts the clears (clearCache, clearVpnCache), so that an answer awaited across one can tell
  // that what it would store belongs to an account cleared meanwhile.
  std::uint64_t clears() const { return clears_; }
  // Why the last write could not keep its value (storage_failure.h; a failed write of the file
  // is known once it ended): kNone when it could.
  StorageFailure lastFailure() const;
  // Called with the outcome of each write that reaches for the file, on the writer's thread as
  // well as this one (PreferencesStore::setFailureListener).
  void setFailureListener(std::function<void(StorageFailure)> listener);
  // Notes a value refused before it reached the store (a dashboard too large to keep).
  void noteRefused(StorageFailure failure) { refused_ = failure; }

  // --- Encrypted values ----------------------------------------------------------------------
  // General key pair. An empty text is not stored (the key keeps what it held). A missing,
  // empty or damaged value reads as "".
  bool setEncrypted(std::string_view key, std::string_view text);
  std::string getEncrypted(std::string_view key) const;
  // Token key pair, on "tokenKey".
  bool setEncryptedToken(std::string_view text);
  std::string getEncryptedToken() const;

  // JSON texts for the models: none when the value is missing, damaged or not JSON.
  std::optional<nlohmann::ordered_json> getEncryptedJson(std::string_view key) const;
  bool setEncryptedJson(std::string_view key, const nlohmann::ordered_json& value);
  std::optional<nlohmann::ordered_json> getJson(std::string_view key) const;
  bool setJson(std::string_view key, const nlohmann::ordered_json& value);

  // --- Flags ("1" is true) -------------------------------------------------------------------
  bool isDirectDomain() const;
  bool getShowSystemApps() const;
  bool isGpsSpoofingOn() const;
  bool getIsExpire() const;
  bool isConnectedToForceVpn() const;
  bool isConnectedNormalVpn() const;
  bool isDirectSelectedApp() const;
  bool setDirectDomain(bool value);
  bool setShowSystemApps(bool value);
  bool setIsExpire(bool value);
  bool setIsConnectedToForceVpn(bool value);
  bool setIsConnectedNormalVpn(bool value);
  bool setDirectSelectedApp(bool value);
  bool setIsCurrentConfigFastest(bool value);
  bool setIsCurrentConfigBalancerFastest(bool value);
  bool setGpsSpoofingOn();  // writes "1"

  // --- Texts ---------------------------------------------------------------------------------
  std::string getShareVPN() const;
  std::string getIsCurrentConfigFastest() const;
  std::string getIsCurrentConfigBalancerFastest() const;
  std::string getKillSwitch() const;
  std::string getSelectedDns() const;
  std::string getSelectedCountry() const;
  std::string getTheme() const;
  std::string getAppName() const;
  std::string getAppDescription() const;
  std::string getCacheVersion() const;
  std::string getRemoteBaseUrl() const;
  std::string getDomainRoutingMode() const;
  std::string getSplitRoutingMode() const;
  std::optional<std::string> getVpnStartTime() const;
  bool setShareVpnKey(std::string value);
  bool setSelectedDns(std::string value);
  bool setAppName(std::string value);
  bool setAppDescription(std::string value);
  bool setRemoteBaseUrl(std::string value);
  bool setDomainRoutingMode(std::string value);
  bool setSplitRoutingMode(std::string value);
  bool setVpnStartTime(std::string value);
  bool setLanguage(std::string value);
  bool setCacheVersion();  // writes "2.4.0"

  // The stored language (default "fa").
  std::string getLanguage() const;
  // The translations' entry for the stored language, else its "en" entry; none when that is
  // not a text either.
  std::optional<std::string> getLanguage(const nlohmann::ordered_json& translations) const;

  InterfaceAdapterMode getInterfaceAdapter() const;
  bool setInterfaceAdapter(InterfaceAdapterMode mode);

  // --- Numbers -------------------------------------------------------------------------------
  // The stored mode (0 when it is not an integer); when none is stored, 2 if the older
  // split-tunnel flag is set, else 0.
  int getSplitTunnelMode() const;
  bool setSplitTunnelMode(int mode);
  // Minutes between traffic reports; 0 when missing or not an integer.
  std::int64_t getSendTrafficTime() const;
  bool setSendTrafficTime(std::int64_t minutes);
  // Bytes not yet reported; 0 when missing or not a number.
  double getUsageTrafficUp() const;
  double getUsageTrafficDown() const;
  bool setUsageTrafficUp(double bytes);
  bool setUsageTrafficDown(double bytes);
  // Both totals with one write of the file.
  bool setUsageTraffic(double up, double down);

  // --- Times (ISO-8601) ----------------------------------------------------------------------
  std::optional<QDateTime> getProxyTrafficLastSyncTime() const;
  std::optional<QDateTime> getLastUpdateServers() const;
  bool setProxyTrafficLastSyncTime(const QDateTime& time);
  bool setLastUpdateServers(const QDateTime& time);

  // --- Clearing ------------------------------------------------------------------------------
  void clearUserIdentity();
  void clearCache(bool withoutIdentities = false);
  void clearVpnCache();

  // --- Migration of the older encrypted box "appConfig" --------------------------------------
  void migrates();
  // Moves one key from the older box: a non-empty text is copied (encrypted with the token pair
  // when `encrypted`).
  void mig(std::string_view key, bool encrypted = false);

  // Shared formats.
  static std::string formatDouble(double value);
  static std::string formatTime(const QDateTime& time);
  static std::optional<QDateTime> parseTime(std::string_view text);

 private:
  PreferencesStore& prefs() const;
  // Counts a change of a key whose store may be prepared off the UI thread.
  void countChange(std::string_view key);
  bool flag(std::string_view key) const;
  bool setFlag(std::string_view key, bool value);
  std::string encryptWith(std::string_view text, bool tokenPair) const;
  std::string decryptWith(std::string_view key, bool tokenPair) const;

  Context& ctx_;
  StorageHooks* hooks_ = nullptr;
  std::uint64_t dashboardChanges_ = 0;
  std::uint64_t selectedProtocolChanges_ = 0;
  std::uint64_t clears_ = 0;
  StorageFailure refused_ = StorageFailure::kNone;
};

}  // namespace app

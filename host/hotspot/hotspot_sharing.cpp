/*
 * Turns Windows Mobile Hotspot on over a tunnel adapter, turns it off and sets its name and
 * passphrase. A start goes from the adapter's alias to its LUID, GUID, connection profile and
 * tethering manager, and that manager is kept so that a later stop or configuration acts on the
 * same one. The waits run without the mutex, which guards just the kept manager and the two texts;
 * status_ is atomic and reads 1 while starting, 2 when on, 3 after a failed start and 0 when off.
 * UseCurrentConnection has to come before the first start, because its callback is read without a
 * lock.
 */
#include "host/hotspot/hotspot_sharing.h"

#include <utility>

#include "host/failure_text.h"
#include "host/hotspot/hresult_text.h"
#include "host/secure_wipe.h"
#include "host/text.h"

namespace host {
namespace {

using platform::HResult;
using platform::Succeeded;

// TetheringOperationStatus values that count as started.
constexpr std::int32_t kStartSucceeded = 0;
constexpr std::int32_t kStartSucceededOther = 9;
constexpr std::int32_t kWifiOff = 3;

bool IsWpaPassphrase(const std::string& passphrase) {
  if (passphrase.size() < HotspotSharing::kMinPassphrase ||
      passphrase.size() > HotspotSharing::kMaxPassphrase)
    return false;
  // Where char is signed, the bytes of a multi-byte UTF-8 character are negative and fail the
  // first test; where it is unsigned, they fail the second.
  for (const char c : passphrase)
    if (c < 0x20 || c > 0x7E) return false;
  return true;
}

std::string ReadText(const std::optional<std::u16string>& text) {
  return text ? Utf16ToUtf8(std::u16string_view(*text)) : std::string();
}

}  // namespace

std::string HotspotSharing::HotspotSsid() {
  std::lock_guard lock(mutex_);
  return ssid_;
}

std::string HotspotSharing::HotspotPassphrase() {
  std::lock_guard lock(mutex_);
  return passphrase_;
}

bool HotspotSharing::EnsureMtaUsage() {
  // Racing callers block here until the first one has finished. A failure is remembered too, so
  // later calls report it without trying again.
  std::call_once(mta_once_, [this] {
    const HResult result = platform_.Tethering().IncrementMtaUsage();
    mta_available_ = Succeeded(result);
    if (!mta_available_) HotspotLog("CoIncrementMTAUsage failed: " + HresultText(result));
  });
  return mta_available_;
}

bool HotspotSharing::HotspotStartFailed(std::string* error, const std::string& text) {
  // Set before the log line and the return, so a caller that sees false already reads status 3.
  status_ = 3;
  HotspotLog("start failed: " + text);
  if (error) *error = text;
  return false;
}

bool HotspotSharing::WaitForAsyncOperation(platform::TetheringOperation& operation,
                                           std::uint32_t timeout_ms) {
  // Polls instead of blocking on a completion event. The time counted is the sleeps alone: with
  // 8000 ms and a 100 ms poll there are up to 80 sleeps and 81 status reads, so the real wait can
  // run somewhat longer.
  std::optional<std::int32_t> status = operation.Status();
  std::uint32_t spent = 0;
  for (;;) {
    // An unreadable status ends the wait as a failure, as does an operation that was cancelled or
    // ended in error.
    if (!status) return false;
    if (*status == platform::kAsyncCompleted) return true;
    if (*status != platform::kAsyncStarted || spent >= timeout_ms) return false;
    platform_.Sleep(kAsyncPollMs);
    spent += kAsyncPollMs;
    status = operation.Status();
  }
}

HResult HotspotSharing::FindAdapterConnectionProfile(
    const platform::Guid& adapter, std::unique_ptr<platform::ConnectionProfile>* profile) {
  std::vector<std::unique_ptr<platform::ConnectionProfile>> profiles;
  const HResult result = platform_.Tethering().ConnectionProfiles(&profiles);
  if (!Succeeded(result)) return result;
  for (auto& candidate : profiles) {
    if (!candidate) continue;
    // A profile without a readable adapter id is passed over, so one bad entry does not end the
    // search.
    const auto id = candidate->NetworkAdapterId();
    if (id && *id == adapter) {
      *profile = std::move(candidate);
      return platform::kHresultOk;
    }
  }
  return platform::kHresultNotFound;
}

bool HotspotSharing::ConnectionEnded(const std::optional<std::uint64_t>& owner) {
  // Without a callback no connection can be judged, so the hotspot stays on. With one, a missing
  // owner counts as ended, and so does a different generation: owner 4 against a current 5, or
  // against none.
  if (!current_connection_) return false;
  return !owner || current_connection_() != owner;
}

bool HotspotSharing::StartHotspot(const std::string& adapter_alias, std::string* error) {
  // The generation is read once, before the slow part, so that the check at the end of Start
  // compares against the connection this call began with.
  return Start(adapter_alias, current_connection_ ? current_connection_() : std::nullopt, error);
}

bool HotspotSharing::StartHotspotFor(const std::string& adapter_alias, std::uint64_t generation,
                                     std::string* error) {
  return Start(adapter_alias, generation, error);
}

bool HotspotSharing::Start(const std::string& adapter_alias, std::optional<std::uint64_t> owner,
                           std::string* error) {
  status_ = 1;
  if (!EnsureMtaUsage()) return HotspotStartFailed(error, "COM MTA unavailable");
  platform::TetheringApi& tethering = platform_.Tethering();

  const auto luid = platform_.InterfaceLuidFromAlias(Utf8ToUtf16(adapter_alias));
  if (!luid) return HotspotStartFailed(error, "tunnel adapter not found");
  const auto adapter = tethering.InterfaceGuidFromLuid(*luid);
  if (!adapter) return HotspotStartFailed(error, "tunnel adapter has no GUID");

  // Windows lists the adapter's connection profile some time after the adapter appears.
  std::unique_ptr<platform::ConnectionProfile> profile;
  // Holds the last lookup's result for the error text, should no attempt find a profile.
  HResult result = platform::kHresultNotFound;
  // Any lookup failure is retried, not just "not found". With 30 attempts and 500 ms after each
  // miss, the pauses add up to 15 seconds before giving up.
  for (int attempt = 0; attempt < kProfileAttempts; ++attempt) {
    result = FindAdapterConnectionProfile(*adapter, &profile);
    if (Succeeded(result) && profile) break;
    platform_.Sleep(kProfileRetryMs);
  }
  if (!profile) {
    return HotspotStartFailed(
        error, "no connection profile for the tunnel adapter (" + HresultText(result) + ")");
  }

  std::unique_ptr<platform::TetheringManagerStatics> statics;
  result = tethering.ManagerStatics(&statics);
  if (!Succeeded(result) || !statics)
    return HotspotStartFailed(error, "tethering API unavailable " + HresultText(result));

  const auto capability = statics->CapabilityFromProfile(*profile);
  // The capability is only logged; whether tethering works is decided by the create and start
  // calls below.
  if (capability && *capability != 0) {
    HotspotLog("capability check reports " + std::to_string(*capability) + "; continuing anyway");
  }

  ManagerPtr manager;
  result = statics->CreateFromProfile(*profile, &manager);
  if (!Succeeded(result) || !manager)
    return HotspotStartFailed(error,
                              "tethering rejected the tunnel profile " + HresultText(result));

  // A hotspot that is already on may share another connection, so it is stopped before the start
  // with this profile. The outcome of that wait is ignored: the start is tried either way, and its
  // own result decides.
  if (manager->OperationalState() == platform::kTetheringOn) {
    HotspotLog("hotspot already on (sharing another uplink); restarting it");
    std::unique_ptr<platform::TetheringOperation> stop;
    if (Succeeded(manager->StopTethering(&stop)) && stop)
      WaitForAsyncOperation(*stop, kRestartStopWaitMs);
  }

  std::unique_ptr<platform::TetheringOperation> start;
  result = manager->StartTethering(&start);
  if (!Succeeded(result) || !start || !WaitForAsyncOperation(*start, kStartWaitMs))
    return HotspotStartFailed(error, "hotspot did not start " + HresultText(result));

  // The operation can complete and still report that tethering did not start. An unreadable result
  // becomes 1, which is neither of the two accepted values, and so counts as a failure.
  const std::int32_t start_status = start->ResultStatus().value_or(1);
  if (start_status != kStartSucceeded && start_status != kStartSucceededOther) {
    return HotspotStartFailed(error, "hotspot start status " + std::to_string(start_status) +
                                         (start_status == kWifiOff ? " (Wi-Fi is off)" : ""));
  }

  std::string ssid, passphrase;
  // Read back from Windows, since the caller gives no name or passphrase. When no configuration
  // can be read, both texts stay empty and the hotspot still counts as on.
  if (const auto current = manager->CurrentAccessPointConfiguration()) {
    ssid = ReadText(current->Ssid());
    auto held = current->Passphrase();
    passphrase = ReadText(held);
    // The UTF-16 copy is wiped as soon as the UTF-8 one exists, so that the passphrase does not
    // linger in freed memory.
    if (held) SecureWipe(*held);
  }

  {
    // The status turns 2 together with the kept manager, so that a stop cannot slip in between
    // and leave "on" with nothing kept.
    std::lock_guard lock(mutex_);
    // Copied, not moved: the local pointer is needed below to tell whether the slot still holds
    // this start's manager.
    kept_manager_ = manager;
    ssid_ = ssid;
    SecureWipe(passphrase_);
    passphrase_ = std::move(passphrase);
    status_ = 2;
  }
  HotspotLog("hotspot on, sharing the tunnel adapter (ssid: " + ssid + ")");

  // A start can take about a minute: when the connection it was for has ended or been replaced
  // meanwhile, the adapter it shares is gone or no longer this connection's.
  if (ConnectionEnded(owner)) {
    ManagerPtr taken;
    {
      std::lock_guard lock(mutex_);
      // A stop may have emptied the slot meanwhile, or another start may have filled it with its
      // own manager. Only the manager kept by this call is taken out; in the other cases nothing
      // is stopped here, but the call still returns false.
      if (kept_manager_ == manager) {
        taken = std::move(kept_manager_);
        ssid_.clear();
        SecureWipe(passphrase_);
      }
    }
    const std::string text = "the tunnel connection ended while the hotspot started";
    if (taken) {
      HotspotLog(text + "; stopping it");
      StopTakenManager(taken);
    }
    if (error) *error = text;
    return false;
  }
  return true;
}

// The caller has already taken the manager out of the slot and released the mutex, so the wait of
// up to 8 seconds does not hold up readers of the name and passphrase.
void HotspotSharing::StopTakenManager(const ManagerPtr& manager) {
  std::unique_ptr<platform::TetheringOperation> stop;
  if (Succeeded(manager->StopTethering(&stop)) && stop) WaitForAsyncOperation(*stop, kStopWaitMs);
  status_ = 0;
  HotspotLog("hotspot off");
}

void HotspotSharing::StopHotspot() {
  ManagerPtr taken;
  {
    std::lock_guard lock(mutex_);
    // Taking the manager under the lock means that of two racing stops just one gets it; the other
    // finds the slot empty and does nothing.
    taken = std::move(kept_manager_);
    kept_manager_.reset();
    ssid_.clear();
    SecureWipe(passphrase_);
  }
  if (taken) StopTakenManager(taken);
}

HResult HotspotSharing::AcquireTetheringManager(ManagerPtr* manager) {
  {
    // The shared pointer is copied, so the manager stays alive for this caller even when a stop
    // empties the slot right after.
    std::lock_guard lock(mutex_);
    *manager = kept_manager_;
  }
  if (*manager) return platform::kHresultOk;
  // With no hotspot kept, a manager is made from the current internet connection. It serves the
  // caller alone and is not put in the kept slot.
  platform::TetheringApi& tethering = platform_.Tethering();
  std::unique_ptr<platform::ConnectionProfile> profile;
  HResult result = tethering.InternetConnectionProfile(&profile);
  if (!Succeeded(result)) return result;
  if (!profile) return platform::kHresultNotFound;
  std::unique_ptr<platform::TetheringManagerStatics> statics;
  result = tethering.ManagerStatics(&statics);
  if (!Succeeded(result)) return result;
  if (!statics) return platform::kHresultNotFound;
  result = statics->CreateFromProfile(*profile, manager);
  // Success without an object becomes "not found", so that a success code from here comes with a
  // manager.
  if (Succeeded(result) && !*manager) return platform::kHresultNotFound;
  return result;
}

bool HotspotSharing::ConfigureAccessPoint(const std::string& ssid, const std::string& passphrase,
                                          std::string* error) {
  // Checked before anything is touched: what Windows would refuse, or take and then fail on.
  if (ssid.empty()) return Fail(error, "network name is empty");
  // The limit counts UTF-8 bytes, not characters: 16 two-byte letters fill it, and a 17th makes 34
  // bytes and is refused.
  if (ssid.size() > kMaxSsidBytes) return Fail(error, "network name is longer than 32 bytes");
  // Decoding replaces each invalid sequence, so only valid UTF-8 comes back unchanged.
  if (Utf16ToUtf8(std::u16string_view(Utf8ToUtf16(ssid))) != ssid)
    return Fail(error, "network name is not valid UTF-8");
  if (!IsWpaPassphrase(passphrase))
    return Fail(error, "passphrase must be 8 to 63 printable ASCII characters");

  if (!EnsureMtaUsage()) return Fail(error, "COM MTA unavailable");
  ManagerPtr manager;
  HResult result = AcquireTetheringManager(&manager);
  if (!Succeeded(result) || !manager)
    return Fail(error, "no tethering manager available " + HresultText(result));

  std::unique_ptr<platform::AccessPointConfiguration> configuration;
  result = platform_.Tethering().CreateAccessPointConfiguration(&configuration);
  if (!Succeeded(result) || !configuration)
    return Fail(error, "could not create AP configuration " + HresultText(result));
  std::u16string wide_passphrase = Utf8ToUtf16(passphrase);
  const bool written =
      configuration->SetSsid(Utf8ToUtf16(ssid)) && configuration->SetPassphrase(wide_passphrase);
  // Wiped before the outcome is tested, so the wide copy is cleared on the failure path as well.
  SecureWipe(wide_passphrase);
  if (!written) return Fail(error, "AP configuration rejected the values");

  std::unique_ptr<platform::TetheringOperation> operation;
  result = manager->ConfigureAccessPoint(*configuration, &operation);
  if (!Succeeded(result) || !operation || !WaitForAsyncOperation(*operation, kConfigureWaitMs))
    return Fail(error, "configuration was not applied " + HresultText(result));

  {
    std::lock_guard lock(mutex_);
    // The texts describe a hotspot this object keeps. If none is kept, or a stop came in during
    // the wait, they are left alone, so a stopped hotspot does not get its name and passphrase
    // back.
    if (kept_manager_) {
      ssid_ = ssid;
      SecureWipe(passphrase_);
      passphrase_ = passphrase;
    }
  }
  HotspotLog("access point reconfigured (ssid: " + ssid + ")");
  return true;
}

void HotspotSharing::ConfigureHotspot(const std::string& ssid, const std::string& passphrase) {
  std::string error;
  if (!ConfigureAccessPoint(ssid, passphrase, &error)) HotspotLog("configure failed: " + error);
}

}  // namespace host

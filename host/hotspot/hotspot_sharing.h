#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "host/native_log.h"
#include "host/platform/platform.h"
#include "host/tunnel_engines.h"

namespace host {

// Shares the Xray tunnel through Windows Mobile Hotspot: starts tethering of the connection
// that belongs to the tunnel adapter, stops it, sets the network name and passphrase, and
// keeps what getHotspotStatus reports. One per process; every operation may be called from any
// worker thread, the status and text reads also from the main thread. The passphrase is never
// logged.
class HotspotSharing final : public HotspotControl {
 public:
  static constexpr int kProfileAttempts = 30;
  static constexpr std::uint32_t kProfileRetryMs = 500;
  static constexpr std::uint32_t kRestartStopWaitMs = 15000;
  static constexpr std::uint32_t kStartWaitMs = 30000;
  static constexpr std::uint32_t kConfigureWaitMs = 30000;
  static constexpr std::uint32_t kStopWaitMs = 8000;
  static constexpr std::uint32_t kAsyncPollMs = 100;
  static constexpr std::size_t kMaxSsidBytes = 32;
  static constexpr std::size_t kMinPassphrase = 8;
  static constexpr std::size_t kMaxPassphrase = 63;

  // The Xray connection that runs now, by its generation; nothing when none runs.
  using CurrentConnection = std::function<std::optional<std::uint64_t>()>;

  HotspotSharing(platform::Platform& platform, NativeLog& log) : platform_(platform), log_(log) {}

  // Set once, before any start: a start whose connection has ended or been replaced by the
  // time the hotspot is on stops it again.
  void UseCurrentConnection(CurrentConnection current) { current_connection_ = std::move(current); }

  int32_t HotspotStatus() override { return status_; }
  std::string HotspotSsid() override;
  std::string HotspotPassphrase() override;
  // True when the hotspot is on, sharing the adapter's connection.
  // On behalf of the connection that runs now.
  bool StartHotspot(const std::string& adapter_alias, std::string* error) override;
  bool StartHotspotFor(const std::string& adapter_alias, std::uint64_t generation,
                       std::string* error) override;
  void StopHotspot() override;
  // The configure worker's body: ConfigureAccessPoint, logging a failure.
  void ConfigureHotspot(const std::string& ssid, const std::string& passphrase) override;
  bool ConfigureAccessPoint(const std::string& ssid, const std::string& passphrase,
                            std::string* error);

 private:
  using ManagerPtr = std::shared_ptr<platform::TetheringManager>;

  bool EnsureMtaUsage();
  platform::HResult AcquireTetheringManager(ManagerPtr* manager);
  platform::HResult FindAdapterConnectionProfile(
      const platform::Guid& adapter, std::unique_ptr<platform::ConnectionProfile>* profile);
  bool WaitForAsyncOperation(platform::TetheringOperation& operation, std::uint32_t timeout_ms);
  bool HotspotStartFailed(std::string* error, const std::string& text);
  void HotspotLog(const std::string& text) { log_.Enqueue("[orvanta/hotspot] " + text); }
  // Stops tethering of a manager taken out of the kept slot, and reports the hotspot off.
  void StopTakenManager(const ManagerPtr& manager);
  bool ConnectionEnded(const std::optional<std::uint64_t>& owner);
  bool Start(const std::string& adapter_alias, std::optional<std::uint64_t> owner,
             std::string* error);

  platform::Platform& platform_;
  NativeLog& log_;
  CurrentConnection current_connection_;

  std::mutex mutex_;  // the kept manager and the two texts; held only for copies and swaps
  ManagerPtr kept_manager_;
  std::string ssid_;
  std::string passphrase_;
  std::atomic<int32_t> status_{0};

  std::once_flag mta_once_;
  bool mta_available_ = false;
};

}  // namespace host

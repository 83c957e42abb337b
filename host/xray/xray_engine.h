#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "host/lan_share_firewall.h"
#include "host/native_log.h"
#include "host/owned/owned_file.h"
#include "host/platform/platform.h"
#include "host/routes.h"
#include "host/tunnel_engines.h"
#include "host/worker_threads.h"
#include "host/xray/libxray.h"
#include "host/xray/running_xray_core.h"
#include "host/xray/xray_failure.h"

namespace host {

// The Xray core in TUN mode, run inside this process through libxray.dll. One per process.
class XrayEngine final : public XrayTunnelEngine {
 public:
  static constexpr int kSocksWaitMs = 5000;
  static constexpr int kSocksPollMs = 100;
  static constexpr int kAdapterAttempts = 40;
  static constexpr int kAdapterPollMs = 250;
  static constexpr int32_t kPingFailed = 10000;

  XrayEngine(platform::Platform& platform, NativeLog& log, Routes& routes,
             LanShareFirewall& firewall, HotspotControl& hotspot)
      : platform_(platform),
        log_(log),
        routes_(routes),
        firewall_(firewall),
        hotspot_(hotspot),
        libxray_(platform) {}

  bool Connect(const std::string& envelope, ConnectionStateCallback on_state,
               std::string* error) override;
  ConnectionStateCode FailureState() const override { return failure_state_; }
  bool IsRunning() override { return running_; }
  int32_t RealPing(const std::string& config, const std::string& url) override;
  void AdapterCounters(int64_t* received, int64_t* sent) override;
  void Stop() override;
  void UseConnectLock(TunnelState& state) override { connect_state_ = &state; }
  // The generation of the connection that runs now (0 without the channel's state); nothing
  // while idle. The generation is read first: a disconnect bumps it before it stops the core.
  std::optional<std::uint64_t> RunningConnection() {
    const std::uint64_t generation =
        connect_state_ ? connect_state_->connection_generation.load() : 0;
    if (!running_) return std::nullopt;
    return generation;
  }

  // True when the hotspot threads this engine started have all ended in time (for tests).
  bool WaitForHotspotThreads(std::chrono::milliseconds timeout) {
    return hotspot_threads_.WaitForIdle(timeout);
  }

 private:
  // What a connection holds, in the order Connect acquires it. It goes in reverse order: on a
  // failed connect as Connect's scope ends, otherwise at Stop.
  struct Acquired {
    OwnedFile config;
    RunningXrayCore core;
  };

  XrayOutcome TryConnect(const std::string& envelope, const ConnectionStateCallback& on_state);
  void XrayLog(const std::string& text) { log_.Enqueue("[orvanta/xray] " + text); }
  bool WaitForLoopbackPort(std::uint16_t port, int timeout_ms);
  void HotspotAfterXray(ConnectionStateCallback on_state, std::uint64_t generation);

  platform::Platform& platform_;
  NativeLog& log_;
  Routes& routes_;
  LanShareFirewall& firewall_;
  HotspotControl& hotspot_;
  std::mutex mutex_;  // what is held, and every teardown
  LibXray libxray_;
  std::atomic<bool> running_{false};
  std::atomic<ConnectionStateCode> failure_state_{kStateFailed};
  std::optional<Acquired> held_;
  std::atomic<std::uint32_t> ping_counter_{0};
  TunnelState* connect_state_ = nullptr;
  WorkerThreads hotspot_threads_;
};

}  // namespace host

#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

#include "host/awg/awg_failure.h"
#include "host/native_log.h"
#include "host/platform/platform.h"
#include "host/routes.h"
#include "host/tunnel_engines.h"
#include "host/tunnel_state.h"
#include "host/worker_threads.h"

namespace host {

// AmneziaWG through the tunnel service: the configuration builder, the service's installation
// and removal, the monitor's questions, and the handshake watchdog. One per process.
class AwgEngine final : public AwgTunnel {
 public:
  static constexpr int kWatchdogQuestions = 8;
  static constexpr std::uint32_t kWatchdogPauseMs = 2000;

  AwgEngine(platform::Platform& platform, NativeLog& log, Routes& routes)
      : platform_(platform), log_(log), routes_(routes) {}

  bool BuildAwgConfig(const std::string& envelope, std::string* config,
                      std::string* reason) override;
  bool Connect(const std::string& config, ConnectionStateCallback on_state) override;
  ConnectionStateCode FailureState() const override { return failure_state_; }
  ServiceState QueryTunnelServiceState() override;
  bool QueryAwgTraffic(int64_t* received, int64_t* sent) override;
  bool RemoveTunnelService(std::string* error) override;
  void RemoveLeftoverTunnel() override;
  void UseConnectLock(TunnelState& state) override { connect_state_ = &state; }

  // True when at most `remaining` watchdogs still run before the time-out (for tests).
  bool WaitForWatchdogs(std::chrono::milliseconds timeout, int remaining = 0) {
    return watchdogs_.WaitForIdle(timeout, remaining);
  }

 private:
  AwgOutcome TryConnect(const std::string& config);
  void AwgHandshakeWatchdog(ConnectionStateCallback on_state, std::uint64_t generation);
  bool IsCurrent(std::uint64_t generation) const;

  platform::Platform& platform_;
  NativeLog& log_;
  Routes& routes_;
  TunnelState* connect_state_ = nullptr;
  std::atomic<ConnectionStateCode> failure_state_{kStateFailed};
  WorkerThreads watchdogs_;
};

}  // namespace host

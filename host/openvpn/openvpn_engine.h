#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "host/openvpn/cloak_client.h"
#include "host/openvpn/openvpn_failure.h"
#include "host/owned/owned_file.h"
#include "host/owned/owned_job.h"
#include "host/owned/owned_process.h"
#include "host/owned/wiped_text.h"
#include "host/platform/platform.h"
#include "host/routes.h"
#include "host/tunnel_engines.h"
#include "host/worker_threads.h"

namespace host {

// OpenVPN through openvpn.exe from the program folder, started hidden in a kill-on-close job
// (behind ck-client.exe when the envelope carries a Cloak configuration) and followed over its
// management interface on loopback. One per process.
class OpenVpnTunnelEngine final : public OpenVpnEngine {
 public:
  static constexpr int kManagementAttempts = 50;
  static constexpr std::uint32_t kManagementRetryMs = 100;
  static constexpr int kReceiveBytes = 2048;
  static constexpr std::uint32_t kStopWaitMs = 5000;
  // Bytes of the management password's randomness (it travels as hexadecimal text).
  static constexpr std::size_t kPasswordBytes = 24;
  // The prompt and reply of a management interface that asks for a password.
  static constexpr std::string_view kPasswordPrompt = "ENTER PASSWORD:";
  static constexpr std::string_view kPasswordAccepted = "SUCCESS:";

  OpenVpnTunnelEngine(platform::Platform& platform, Routes& routes)
      : platform_(platform), routes_(routes) {}

  bool Connect(const std::string& envelope, ConnectionStateCallback on_state,
               std::string* error) override;
  bool IsRunning() override { return running_; }
  void Counters(int64_t* received, int64_t* sent) override;
  void Stop() override;
  void RemoveLeftoverFiles() override;
  void UseConnectLock(TunnelState& state) override { connect_state_ = &state; }

  // True when the management threads have all ended in time (for tests).
  bool WaitForManagementThreads(std::chrono::milliseconds timeout) {
    return management_threads_.WaitForIdle(timeout);
  }

 private:
  // What one connection's management thread shares with the engine. The thread acts only for
  // its own connection: once Stop has retired it, it reports nothing and writes no counter.
  struct Connection {
    std::atomic<bool> running{true};  // cleared when Stop begins
    std::mutex report_mutex;
    bool retired = false;  // set when Stop ends
    platform::Platform::SocketHandle socket = platform::Platform::kInvalidSocket;  // engine mutex
  };

  // What a connection holds, in the order Connect acquires it. It goes in reverse order: on a
  // failed connect as Connect's scope ends, otherwise at Stop.
  struct Acquired {
    OwnedJob job;
    CloakClient cloak;  // empty without Cloak
    OwnedFile config;
    OwnedFile password_file;
    OwnedProcess openvpn;
  };

  OpenVpnOutcome TryConnect(const std::string& envelope, ConnectionStateCallback on_state);
  void ManagementLoop(std::shared_ptr<Connection> connection, std::uint16_t port,
                      WipedText password, ConnectionStateCallback on_state);
  bool Authenticate(platform::Platform::SocketHandle socket, const std::string& password,
                    std::string* after);
  void Report(Connection& connection, const ConnectionStateCallback& on_state,
              ConnectionStateCode code);
  std::u16string PasswordFilePath();

  platform::Platform& platform_;
  Routes& routes_;
  std::mutex mutex_;  // what is held, the connection's socket and the counters' reset
  std::optional<Acquired> held_;
  std::atomic<bool> running_{false};
  std::atomic<std::int64_t> received_{0};
  std::atomic<std::int64_t> sent_{0};
  std::shared_ptr<Connection> connection_;
  WorkerThreads management_threads_;
  TunnelState* connect_state_ = nullptr;
};

}  // namespace host

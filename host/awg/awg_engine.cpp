/*
 * Brings the tunnel up through the tunnel service and then judges whether it works. Connect writes
 * the configuration file, starts the service, reports the connected state and hands a watchdog to
 * watchdogs_. If the watchdog sees no handshake, it removes the service and reports failure, so a
 * connected state can still be followed by a failed one. The connection generation tells the
 * watchdog whether the tunnel it was started for is still the current one.
 */
#include "host/awg/awg_engine.h"

#include <mutex>

#include "host/awg/awg_config.h"
#include "host/awg/awg_failure.h"
#include "host/awg/awg_service.h"
#include "host/awg/awg_uapi.h"
#include "host/owned/owned_file.h"
#include "host/product_names.h"
#include "host/protected_config_file.h"

namespace host {

bool AwgEngine::BuildAwgConfig(const std::string& envelope, std::string* config,
                               std::string* reason) {
  return host::BuildAwgConfig(envelope, config, reason);
}

bool AwgEngine::Connect(const std::string& config, ConnectionStateCallback on_state) {
  // An empty outcome means success, so this branch is taken only on failure.
  if (const AwgOutcome failed = TryConnect(config)) {
    failure_state_ = failed->failure == AwgFailure::kNoAdapter ? kStateAdapterFailed : kStateFailed;
    log_.Enqueue("[orvanta/chan] " + AwgFailureText(*failed));
    return false;
  }
  ChannelLog(log_, "AWG connected (adapter up)");
  if (on_state) on_state(kStateConnected);
  // Copied now, so that the watchdog later compares against this connection. Without
  // connect_state_ the number is unused, as IsCurrent then always holds.
  const std::uint64_t generation =
      connect_state_ ? connect_state_->connection_generation.load() : 0;
  // A watchdog that does not start is only logged: the tunnel stays up, unjudged.
  if (!watchdogs_.Start(
          [this, on_state, generation] { AwgHandshakeWatchdog(on_state, generation); }))
    ChannelLog(log_, "could not start the AWG handshake watchdog");
  return true;
}

AwgOutcome AwgEngine::TryConnect(const std::string& config) {
  std::string failure;
  OwnedFile config_file(platform_,
                        WriteProtectedConfigFile(platform_, kTunnelConfigFile, config, &failure));
  if (!config_file) return Failed(AwgFailure::kConfigNotWritten, failure);
  ChannelLog(log_, "AWG config written; starting the tunnel service");
  // The service removes what it does not leave behind itself on a failure.
  bool no_adapter = false;
  if (!InstallAndStartTunnelService(platform_, config_file.path(), &failure, &no_adapter))
    return Failed(no_adapter ? AwgFailure::kNoAdapter : AwgFailure::kTunnelNotStarted, failure);
  // The running service reads the file and deletes it.
  config_file.Release();
  return std::nullopt;
}

bool AwgEngine::IsCurrent(std::uint64_t generation) const {
  return !connect_state_ || connect_state_->connection_generation == generation;
}

void AwgEngine::AwgHandshakeWatchdog(ConnectionStateCallback on_state, std::uint64_t generation) {
  std::string status;
  bool handshake = false;
  for (int question = 0; question < kWatchdogQuestions && !handshake; ++question) {
    // The pause comes before each question, so the peer has at most kWatchdogQuestions pauses,
    // plus query time, to complete a handshake.
    platform_.Sleep(kWatchdogPauseMs);
    // A disconnect or a newer connect has taken over: this tunnel is not ours to judge.
    if (!IsCurrent(generation)) return;
    status = QueryAwgStatusLine(platform_);
    handshake = status.find("handshake=yes") != std::string::npos;
  }
  log_.Enqueue("[orvanta/chan] AWG status: " + status);
  log_.Enqueue("[orvanta/chan] AWG routes: " + routes_.TunnelRoutesReport());
  if (handshake) return;

  std::unique_lock<std::mutex> lock;
  if (connect_state_) {
    lock = std::unique_lock(connect_state_->connect_mutex);
    // Asked again under the lock, since the generation may have moved after the last poll or while
    // waiting. The mutex stays held through the removal, so a connect that takes it cannot have
    // its new tunnel removed here.
    if (!IsCurrent(generation)) {
      ChannelLog(log_, "AWG watchdog: a newer connect or a disconnect came first; leaving it");
      return;
    }
  }
  log_.Enqueue(
      "[orvanta/chan] AWG peer never completed a handshake -- tearing down. The endpoint is "
      "unreachable or the key is not accepted.");
  std::string ignored;
  host::RemoveTunnelService(platform_, &ignored);
  // Runs with connect_mutex still held when there is a connect_state_, so the callback must not
  // lock it on this thread.
  if (on_state) on_state(kStateFailed);
}

AwgTunnel::ServiceState AwgEngine::QueryTunnelServiceState() {
  // The host function answers in plain numbers; any value but 1 and 2 counts as absent or stopped.
  switch (host::QueryTunnelServiceState(platform_)) {
    case 1:
      return kServicePending;
    case 2:
      return kServiceRunning;
    default:
      return kServiceAbsentOrStopped;
  }
}

bool AwgEngine::QueryAwgTraffic(int64_t* received, int64_t* sent) {
  return host::QueryAwgTraffic(platform_, received, sent);
}

bool AwgEngine::RemoveTunnelService(std::string* error) {
  return host::RemoveTunnelService(platform_, error);
}

void AwgEngine::RemoveLeftoverTunnel() { host::RemoveLeftoverTunnel(platform_); }

}  // namespace host

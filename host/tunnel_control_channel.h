#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <stop_token>
#include <string>

#include "host/native_log.h"
#include "host/outside_components.h"
#include "host/state_emitter.h"
#include "host/tunnel_engines.h"
#include "host/tunnel_monitor.h"
#include "host/tunnel_state.h"
#include "host/worker_threads.h"
#include "messaging/binary_messenger.h"
#include "messaging/method_channel.h"
#include "messaging/tunnel_contract.h"

namespace host {

inline constexpr const char* kTunnelChannelName = messaging::tunnel_contract::kChannel;

struct TunnelChannelCore;

// The native end of "quillet/channeling": answers every tunnel command at once on the UI thread,
// runs what takes time on detached workers, and reports the outcome of connects and disconnects
// only as states on "v2ray_events".
class TunnelControlChannel {
 public:
  // `components` is asked before each connect; without it every connect goes ahead.
  TunnelControlChannel(NativeLog& log, TunnelEngines engines, TunnelMonitor::Sleeper sleep,
                       ComponentCheck components = {});
  // The process keeps its channel to the end. A test's channel stops the monitor; wait for the
  // workers with WaitForWorkers first.
  ~TunnelControlChannel();
  TunnelControlChannel(const TunnelControlChannel&) = delete;
  TunnelControlChannel& operator=(const TunnelControlChannel&) = delete;

  // UI thread. Starts the monitor (once) and the start-up cleanup (every time), creates the
  // channel on the first call and installs the handler.
  void Register(messaging::BinaryMessenger& messenger, UiThreadPoster poster);
  // UI thread. The window is going away: call before its messenger is destroyed. Removes the
  // handler and the channel object and detaches the state emitter; the monitor and the workers
  // run on, and their states are only logged until the next Register.
  void Detach();

  // True when at most `remaining` workers still run before the time-out.
  bool WaitForWorkers(std::chrono::milliseconds timeout, int remaining = 0);
  TunnelState& state();
  TunnelMonitor& monitor();

 private:
  std::shared_ptr<TunnelChannelCore> core_;
};

}  // namespace host

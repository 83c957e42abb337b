#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "host/connection_state.h"
#include "host/native_log.h"
#include "messaging/binary_messenger.h"
#include "messaging/tunnel_contract.h"

namespace host {

using UiTask = std::function<void()>;
// Hands a task to the UI thread. A poster holds what it posts into, so that a worker still
// holding a copy after the window has gone posts into a queue that drops the task.
using UiThreadPoster = std::function<void(UiTask)>;

// Sends connection states to the application as messages on "v2ray_events". Any thread may
// emit; the message itself is always sent from the UI thread, in the order of emission.
// Create it with std::make_shared: posted sends hold it weakly.
class StateEmitter : public std::enable_shared_from_this<StateEmitter> {
 public:
  explicit StateEmitter(NativeLog& log) : log_(log) {}

  void Attach(messaging::BinaryMessenger* messenger, UiThreadPoster poster);
  // UI thread, before the messenger goes: later states are only logged, and sends already
  // posted are dropped when they run.
  void Detach();

  // Logs and posts the send to the UI thread; returns at once. Before a poster is attached it
  // only logs.
  void EmitConnectionState(ConnectionStateCode code);

  // UI thread only.
  void SendConnectionStateEvent(ConnectionStateCode code);

 private:
  NativeLog& log_;
  std::mutex mutex_;  // guards the two below: workers read the poster while the UI thread detaches
  messaging::BinaryMessenger* messenger_ = nullptr;
  UiThreadPoster poster_;
};

inline constexpr const char* kStateEventChannel = messaging::tunnel_contract::kStateEventChannel;

}  // namespace host

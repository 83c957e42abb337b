#pragma once

#include <coroutine>
#include <cstdint>
#include <memory>

namespace app {

// Where the connection is. Changed only through the connection's transition table
// (connection_table.h).
//   idle        nothing runs (also after a stop whose 41 has come)
//   connecting  a connect is being prepared or is in the Windows program
//   connected   the tunnel is up
//   stopping    a stop was sent and its 41 has not come yet
//   failed      the last connect failed
enum class ConnectionState { idle, connecting, connected, stopping, failed };

// Which connection: the selected server's, or the emergency tunnel from the downloaded
// configuration.
enum class ConnectionKind { normal, emergency };

// The one request that waits for a transition to end (a connect or the emergency connect made
// while a stop is still on its way). A newer request replaces it; a stop, a cancel or a sign-out
// drops it.
enum class QueuedStep { none, connect, emergencyConnect };

// The turn a queued request waits for: given once, true when the transition ended with the
// request still queued, false when it was replaced or dropped.
struct QueuedTurn {
  std::coroutine_handle<> waiter;
  bool given = false;
  bool granted = false;
  // Not granted because the stop never reported within its bound: a failure, not a change of
  // mind.
  bool failed = false;
};

struct QueuedTurnAwaiter {
  std::shared_ptr<QueuedTurn> turn;
  bool await_ready() const noexcept { return turn->given; }
  void await_suspend(std::coroutine_handle<> handle) { turn->waiter = handle; }
  bool await_resume() const noexcept { return turn->granted; }
};

}  // namespace app

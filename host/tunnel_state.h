#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "host/connection_state.h"

namespace host {

// The tunnel channel's process-wide state. The three atomics have one writer, the monitor;
// `connect_mutex` lets one connect or disconnect run at a time (lock order: this mutex first,
// then any engine's own lock).
struct TunnelState {
  std::atomic<ConnectionStateCode> current_connection_state{kStateDisconnected};
  std::atomic<int64_t> traffic_rx_bytes{0};
  std::atomic<int64_t> traffic_tx_bytes{0};
  std::mutex connect_mutex;
  // Bumped under `connect_mutex` by every connect that gets past its first checks (one that
  // fails at once leaves the running connection its own) and by every disconnect: a thread
  // that outlives its connect compares it before it tears anything down, so it never touches
  // a newer connection.
  std::atomic<std::uint64_t> connection_generation{0};
};

}  // namespace host

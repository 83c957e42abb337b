#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "host/tunnel_control_channel.h"
#include "messaging/binary_messenger.h"
#include "tests/host/capturing_log.h"
#include "tests/host/scripted_engines.h"
#include "tests/support/event_loop.h"
#include "tests/support/gate.h"

namespace test_support {

// The Windows program's real tunnel channel, with scripted engines, on the host side of a
// messenger. Its monitor parks after each tick; no test needs it to tick.
class TunnelPeer {
 public:
  explicit TunnelPeer(messaging::BinaryMessenger& hostSide) {
    channel.emplace(logs.log, engines.engines(),
                    [this](std::chrono::milliseconds) { monitorGate.Pass(); });
    channel->Register(hostSide, postToQt);
    monitorGate.WaitForArrivals(1);
    channel->WaitForWorkers(std::chrono::seconds(10));
  }
  ~TunnelPeer() {
    channel->WaitForWorkers(std::chrono::seconds(10));
    monitorGate.Open();
    channel.reset();
  }

  // The channel's workers done and what they posted delivered, in four rounds: a delivered
  // answer may send the channel another call.
  void settle() {
    for (int i = 0; i < 4; ++i) {
      channel->WaitForWorkers(std::chrono::seconds(10));
      drainEvents();
    }
  }

  // The log writes from a thread of its own: a mark logged now comes after every line already
  // queued, so once it is written, so are they.
  void flushLog() {
    const std::string mark = "[test] mark " + std::to_string(++marks_);
    logs.log.Enqueue(mark);
    logs.WaitForLine(mark);
  }

  // How often `line` was logged so far.
  int countOf(const std::string& line) {
    flushLog();
    return logs.CountLines(line);
  }

  // How often the channel was called with `method` so far.
  int calls(const std::string& method) { return countOf("[orvanta/chan] >> " + method); }

  // The position of the first log line equal to `line`, or -1.
  int positionOf(const std::string& line) {
    flushLog();
    const auto lines = logs.Lines();
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (lines[i] == line) return static_cast<int>(i);
    return -1;
  }

  host_test::CapturingLog logs;
  host_test::ScriptedEngines engines;
  Gate monitorGate;
  std::optional<host::TunnelControlChannel> channel;

 private:
  int marks_ = 0;
};

// A fixture on virtual time (`time`) with a messenger (`bridge`), given a tunnel peer on the
// messenger's host side, settled and advanced as one.
template <class Base>
class WithTunnelPeer : public Base {
 protected:
  // The peer settled; a fixture with more to settle (a screen's animations) adds it.
  virtual void settle() { peer.settle(); }
  // Virtual time moved on by `step`, then settled.
  void advance(std::chrono::milliseconds step) {
    this->time->advance(step);
    settle();
  }
  int calls(const std::string& method) { return peer.calls(method); }

  TunnelPeer peer{this->bridge.host()};
};

}  // namespace test_support

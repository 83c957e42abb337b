#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/tunnel_control_channel.h"
#include "messaging/message_bridge.h"
#include "messaging/method_channel.h"
#include "messaging/standard_codec.h"
#include "messaging/ui_event_loop.h"
#include "tests/host/capturing_log.h"
#include "tests/host/scripted_engines.h"
#include "tests/support/gate.h"

namespace host_test {

using namespace std::chrono_literals;

// Records the states that arrive at the application on "v2ray_events".
class StateRecorder {
 public:
  void Listen(messaging::BinaryMessenger& app_side) {
    app_side.SetMessageHandler(
        host::kStateEventChannel, [this](const uint8_t* data, size_t size, messaging::BinaryReply) {
          auto reply = messaging::StandardMethodCodec::DecodeEnvelope(data, size);
          const auto* value = reply ? std::get_if<messaging::EncodableValue>(&*reply) : nullptr;
          const auto* code = value ? value->As<int32_t>() : nullptr;
          states.push_back(code ? *code : -999);
        });
  }
  std::vector<int32_t> states;
};

// The channel registered on a real messenger, the test's thread playing the UI thread. The
// monitor thread parks after each tick at `monitor_gate`, so tests tick it by hand.
class ChannelHarness {
 public:
  // With the scripted engines, or with `custom` ones the test owns; `components` is the
  // channel's check of the outside components (none: every connect goes ahead).
  explicit ChannelHarness(std::optional<host::TunnelEngines> custom = std::nullopt,
                          host::ComponentCheck components = {}) {
    bridge.emplace(loop.Poster());
    recorder.Listen(bridge->app());
    channel.emplace(
        logs.log, custom ? *custom : engines.engines(),
        [this](std::chrono::milliseconds) { monitor_gate.Pass(); }, std::move(components));
    channel->Register(bridge->host(), loop.Poster());
    app_side.emplace(bridge->app(), host::kTunnelChannelName);
    monitor_gate.WaitForArrivals(1);
    Settle();
  }

  ~ChannelHarness() {
    channel->WaitForWorkers(10s);
    monitor_gate.Open();
    channel.reset();
    loop.Shutdown();
  }

  messaging::MethodReply Call(const std::string& method, messaging::EncodableValue args = {}) {
    std::optional<messaging::MethodReply> reply;
    app_side->InvokeMethod(method, std::move(args),
                           [&](messaging::MethodReply r) { reply = std::move(r); });
    loop.RunUntil([&] { return reply.has_value(); }, 10s);
    if (!reply) return messaging::MethodError{"test_timeout", "no reply", {}};
    return *reply;
  }

  // Lets every worker finish and delivers what they sent.
  void Settle() {
    channel->WaitForWorkers(10s);
    for (int i = 0; i < 4; ++i) loop.RunPending();
  }

  void Tick() {
    channel->monitor().Tick();
    Settle();
  }

  std::vector<int32_t>& states() { return recorder.states; }

  messaging::UiEventLoop loop;
  CapturingLog logs;
  ScriptedEngines engines;
  test_support::Gate monitor_gate;
  StateRecorder recorder;
  std::optional<messaging::MessageBridge> bridge;
  std::optional<host::TunnelControlChannel> channel;
  std::optional<messaging::MethodChannel> app_side;
};

}  // namespace host_test

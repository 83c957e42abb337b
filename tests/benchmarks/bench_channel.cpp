// One getTunTraffic round trip, as the application polls it every second while connected:
// method call encoded, copied through the messenger, dispatched on the UI thread, answered,
// the reply copied back and decoded.
#include <benchmark/benchmark.h>

#include <optional>

#include "host/native_log.h"
#include "host/tunnel_control_channel.h"
#include "host/unavailable_engines.h"
#include "messaging/message_bridge.h"
#include "messaging/method_channel.h"
#include "messaging/ui_event_loop.h"

namespace {

void BM_GetTunTrafficRoundTrip(benchmark::State& state) {
  messaging::UiEventLoop loop;
  host::NativeLogOutput output;
  output.write = [](std::string_view) {};
  output.flush = [] {};
  output.local_time = [] { return host::platform::LocalTime{}; };
  host::NativeLog log(std::move(output));
  host::UnavailableEngines engines(log);
  std::optional<messaging::MessageBridge> bridge(std::in_place, loop.Poster());
  // The monitor's sleep never returns during the benchmark: it parks until the end.
  std::mutex park_mutex;
  std::condition_variable park;
  bool done = false;
  std::optional<host::TunnelControlChannel> channel(std::in_place, log, engines.engines(),
                                                    [&](std::chrono::milliseconds) {
                                                      std::unique_lock lock(park_mutex);
                                                      park.wait(lock, [&] { return done; });
                                                    });
  channel->Register(bridge->host(), loop.Poster());
  channel->WaitForWorkers(std::chrono::seconds(10));
  messaging::MethodChannel app_side(bridge->app(), host::kTunnelChannelName);

  for (auto _ : state) {
    bool replied = false;
    app_side.InvokeMethod("getTunTraffic", {}, [&](messaging::MethodReply reply) {
      benchmark::DoNotOptimize(reply);
      replied = true;
    });
    loop.RunUntil([&] { return replied; }, std::chrono::seconds(10));
  }

  {
    std::lock_guard lock(park_mutex);
    done = true;
  }
  park.notify_all();
  channel.reset();
  loop.Shutdown();
}
BENCHMARK(BM_GetTunTrafficRoundTrip)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();

// An Xray connect from the envelope to state 31, with a stand-in core whose SOCKS inbound opens
// a set time after the start call; the adapter is there at once. The reported time is the
// overhead beyond that set delay: JSON work, the protected file, the library calls and, above
// all, the 100 ms polls of the SOCKS port, which bound it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "host/platform/sim/sim_windows.h"
#include "host/production_engines.h"
#include "tests/host/libxray_standin.h"

namespace {

void BM_XrayConnectOverhead(benchmark::State& state) {
  const int delay_ms = static_cast<int>(state.range(0));
  host::platform::SimWindows windows;
  windows.SetRealTime(true);
  windows.InstallLibrary(u"C:\\Program Files\\Orvanta\\libxray.dll", LIBXRAY_STANDIN_PATH);
  windows.ScheduleInterface({0x900, 9, u"Orvanta", true, 5, {}}, 0);
  host::NativeLogOutput output;
  output.write = [](std::string_view) {};
  output.flush = [] {};
  output.local_time = [] { return host::platform::LocalTime{}; };
  host::NativeLog log(std::move(output));
  host::ProductionEngines engines(windows, log);
  host_test::LibXrayStandIn standin(LIBXRAY_STANDIN_PATH);
  const int port = standin.FreePort();
  standin.Script("socks_port", std::to_string(port));
  standin.Script("socks_delay_ms", std::to_string(delay_ms));
  const std::string envelope =
      R"({"protocol":"XRAY","xray_config_data":{"config":"{\"inbounds\":[{\"protocol\":\"socks\",\"listen\":\"127.0.0.1\",\"port\":)" +
      std::to_string(port) + R"(}],\"outbounds\":[{\"protocol\":\"freedom\"}]}"}})";

  for (auto _ : state) {
    std::chrono::steady_clock::time_point connected;
    const auto start = std::chrono::steady_clock::now();
    std::string error;
    const bool ok = engines.xray().Connect(
        envelope,
        [&](host::ConnectionStateCode code) {
          if (code == host::kStateConnected) connected = std::chrono::steady_clock::now();
        },
        &error);
    if (!ok) {
      state.SkipWithError(error.c_str());
      break;
    }
    const auto overhead = connected - start - std::chrono::milliseconds(delay_ms);
    state.SetIterationTime(std::chrono::duration<double>(overhead).count());
    engines.xray().Stop();
  }
}
BENCHMARK(BM_XrayConnectOverhead)
    ->Arg(0)
    ->Arg(50)
    ->Arg(250)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

}  // namespace

BENCHMARK_MAIN();

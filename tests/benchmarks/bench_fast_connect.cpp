// One fast-connect candidate on the application thread: the delay probe's copy of the server
// through its JSON form, the stripping of the Xray document, the configuration text with the
// machine's address, the WARP keys filled from the stored identity, the encoding of the call,
// and its "getRealPing" round trip to the Windows program's real tunnel channel (a scripted
// engine that answers at once) over the real messenger. Beside it, its floor: the bare
// "getRealPing" round trip with the finished configuration text over the same messenger.
#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

#include <QCoreApplication>
#include <QHostAddress>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <string>

#include "app/core/context.h"
#include "app/core/utils/util_services.h"
#include "app/data/models/dashboard_values.h"
#include "app/data/network/warp/warp_identity.h"
#include "app/data/network/warp/warp_registrar.h"
#include "app/data/storage/local_storage_provider.h"
#include "app/data/storage/shared_store.h"
#include "app/logic/tunnel_bridge/channel_messenger.h"
#include "app/logic/tunnel_bridge/conf.h"
#include "app/logic/tunnel_bridge/real_ping_probe.h"
#include "host/native_log.h"
#include "host/tunnel_control_channel.h"
#include "messaging/message_bridge.h"
#include "messaging/method_channel.h"
#include "tests/host/scripted_engines.h"
#include "tests/support/event_loop.h"
#include "tests/support/gate.h"

namespace {

using namespace std::chrono_literals;
using test_support::postToQt;
using test_support::runUntil;

// Mean wall and CPU time per iteration, in microseconds, by benchmark.
std::map<std::string, std::pair<double, double>> g_meanMicros;

// A dashboard server as the fast-connect run gets it: a whole Xray document with inbounds,
// routing, DNS and an observatory, a proxy and a WARP outbound with the key placeholders.
app::VpnService candidate() {
  app::VpnService server;
  server.id = "fc-1";
  server.protocolType = app::ProtocolType::v2ray_protocol;
  server.address = "de1.example";
  server.code = "DEU";
  server.countryNameTranslations = app::Json{{"en", "Germany"}, {"fa", "آلمان"}};
  server.isReadyToApply = true;
  server.testIsps = app::Json{{"mci", true}, {"irancell", true}};
  const std::string document = R"({
    "log":{"loglevel":"warning"},
    "dns":{"servers":["LOCAL_DNS_IP","1.1.1.1"]},
    "inbounds":[{"listen":"127.0.0.1","port":10808,"protocol":"socks","tag":"socks",
                 "sniffing":{"enabled":true,"destOverride":["http","tls"]},
                 "settings":{"auth":"noauth","udp":true}}],
    "outbounds":[
      {"tag":"proxy","protocol":"vless","settings":{"vnext":[{"address":"de1.example","port":443,
        "users":[{"id":"7c4f6e5a-0b1d-4e8e-9a31-2f6c1d2b9e70","encryption":"none","flow":"xtls-rprx-vision"}]}]},
       "streamSettings":{"network":"tcp","security":"reality","realitySettings":{"serverName":"www.example.com",
        "fingerprint":"chrome","publicKey":"Zx3kq1Jm0pYh2Q4rT6uV8wX0yZ2a4b6c8d0e2f4g6h8","shortId":"6ba85179e30d4fc2"}}},
      {"tag":"warp","protocol":"wireguard","settings":{"secretKey":"$private_key","address":["172.16.0.2/32"],
        "peers":[{"publicKey":"$public_key","endpoint":"engage.cloudflareclient.com:2408"}],"mtu":1280}},
      {"tag":"dns-out","protocol":"dns","settings":{"address":"LOCAL_DNS_IP","port":53}},
      {"tag":"direct","protocol":"freedom"},{"tag":"block","protocol":"blackhole"}],
    "routing":{"domainStrategy":"IPIfNonMatch","rules":[
      {"type":"field","outboundTag":"block","domain":["geosite:category-ads-all"]},
      {"type":"field","outboundTag":"direct","ip":["geoip:private"]},
      {"type":"field","outboundTag":"warp","domain":["domain:example.org"]}]},
    "observatory":{"subjectSelector":["proxy"],"probeUrl":"https://www.google.com/generate_204"}
  })";
  // As the dashboard reader makes it: the configuration from the authorization value.
  server.authorizationString = app::Json::parse(document);
  server.config.coreConfig = app::wrapCustomFieldToV2rayCore(*server.authorizationString);
  return server;
}

// The application's context on local storage in a temporary folder, with a stored WARP identity.
struct AppSide {
  AppSide() {
    app::StoragePaths paths;
    paths.boxFolder = dir.path() + "/Documents";
    paths.preferencesFile = dir.path() + "/Roaming/Baltrove/Orvanta/preferences.json";
    paths.olderSettingsFile = dir.path() + "/Roaming/older/preferences.json";
    ctx.get<app::LocalStorageProvider>().init(paths);
    ctx.get<app::UtilServices>().networkInterfaces = [] {
      return std::vector<app::NetworkInterfaceInfo>{{"eth0", {QHostAddress("192.168.1.7")}}};
    };
    ctx.get<app::DashboardValues>().v2rayPingTestLink = "https://www.google.com/generate_204";
    app::WarpIdentity identity;
    identity.privateKey = "aGVsbG8gd29ybGQgcHJpdmF0ZSBrZXkgMzIgYnl0ZXM=";
    identity.publicKey = "cHVibGljIGtleSBvZiB0aGlzIGRldmljZSAzMiBieXQ=";
    identity.serverPubKey = "bmV0IHBlZXIgcHVibGljIGtleSAzMiBieXRlcyBsb25n";
    ctx.get<app::SharedStore>().setEncrypted(app::WarpRegistrar::kIdentityKey,
                                             identity.toJson().dump());
  }
  QTemporaryDir dir;
  app::Context ctx;
};

// The Windows program's tunnel channel whose scripted Xray engine answers every delay test at
// once; its monitor parks.
struct HostSide {
  explicit HostSide(messaging::BinaryMessenger& messenger) {
    output.write = [](std::string_view) {};
    output.flush = [] {};
    output.local_time = [] { return host::platform::LocalTime{}; };
    log.emplace(std::move(output));
    engines.xray.ping = 87;
    channel.emplace(*log, engines.engines(), [this](std::chrono::milliseconds) { gate.Pass(); });
    channel->Register(messenger, postToQt);
    gate.WaitForArrivals(1);
    channel->WaitForWorkers(10s);
  }
  ~HostSide() {
    channel->WaitForWorkers(10s);
    gate.Open();
    channel.reset();
  }
  host::NativeLogOutput output;
  std::optional<host::NativeLog> log;
  host_test::ScriptedEngines engines;
  test_support::Gate gate;
  std::optional<host::TunnelControlChannel> channel;
};

QCoro::Task<> probeOnce(app::RealPingProbe& probe, app::VpnService server, int64_t& delay,
                        bool& done) {
  auto task = probe.getRealPingAService(std::move(server),
                                        [&delay](const std::string&, int64_t d) { delay = d; });
  co_await std::move(task);
  done = true;
}

void BM_FastConnectCandidate(benchmark::State& state) {
  AppSide app;
  messaging::MessageBridge bridge(postToQt);
  app.ctx.get<app::ChannelMessenger>().messenger = &bridge.app();
  HostSide host(bridge.host());
  auto& probe = app.ctx.get<app::RealPingProbe>();
  const app::VpnService server = candidate();
  int64_t delay = 0;
  for (auto _ : state) {
    bool done = false;
    delay = 0;
    probeOnce(probe, server, delay, done);
    runUntil([&] { return done; });
  }
  if (delay != 87) state.SkipWithError("the delay test did not report the peer's answer");
  std::lock_guard lock(host.engines.xray.mutex);
  const std::string& sent = host.engines.xray.pings.back();
  if (sent.find("$private_key") != std::string::npos ||
      sent.find("\"inbounds\"") != std::string::npos ||
      sent.find("192.168.1.7") == std::string::npos || sent.find("\"proxy\"") == std::string::npos)
    state.SkipWithError("the configuration sent was not stripped and resolved");
  state.counters["config_bytes"] = static_cast<double>(sent.size());
}
BENCHMARK(BM_FastConnectCandidate)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// The same round trip with the configuration text the probe sends, already made.
void BM_RealPingRoundTripFloor(benchmark::State& state) {
  AppSide app;
  messaging::MessageBridge bridge(postToQt);
  app.ctx.get<app::ChannelMessenger>().messenger = &bridge.app();
  HostSide host(bridge.host());
  {
    bool done = false;
    int64_t delay = 0;
    probeOnce(app.ctx.get<app::RealPingProbe>(), candidate(), delay, done);
    runUntil([&] { return done; });
  }
  std::string config, url;
  {
    std::lock_guard lock(host.engines.xray.mutex);
    const std::string& sent = host.engines.xray.pings.back();
    const auto bar = sent.rfind('|');
    config = sent.substr(0, bar);
    url = sent.substr(bar + 1);
  }
  messaging::MethodChannel appSide(bridge.app(), app::conf::kChannelName);
  for (auto _ : state) {
    bool replied = false;
    messaging::EncodableList arguments;
    arguments.emplace_back("v2");
    arguments.emplace_back(config);
    arguments.emplace_back(url);
    appSide.InvokeMethod("getRealPing", messaging::EncodableValue(std::move(arguments)),
                         [&](messaging::MethodReply reply) {
                           benchmark::DoNotOptimize(reply);
                           replied = true;
                         });
    runUntil([&] { return replied; });
  }
}
BENCHMARK(BM_RealPingRoundTripFloor)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// Keeps each benchmark's mean times over its repetitions, for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      const double unit = benchmark::GetTimeUnitMultiplier(run.time_unit);
      Sum& sum = sums_[run.run_name.function_name];
      sum.wall += run.GetAdjustedRealTime() / unit * 1e6;
      sum.cpu += run.GetAdjustedCPUTime() / unit * 1e6;
      ++sum.count;
      g_meanMicros[run.run_name.function_name] = {sum.wall / sum.count, sum.cpu / sum.count};
    }
  }

 private:
  struct Sum {
    double wall = 0, cpu = 0;
    int count = 0;
  };
  std::map<std::string, Sum> sums_;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const char* work = "BM_FastConnectCandidate";
  const char* floor = "BM_RealPingRoundTripFloor";
  if (g_meanMicros.count(work) && g_meanMicros.count(floor) && g_meanMicros[work].first > 0) {
    const auto [w, wCpu] = g_meanMicros[work];
    const auto [f, fCpu] = g_meanMicros[floor];
    std::printf(
        "%s: %.1f us (cpu %.1f), floor %s: %.1f us (cpu %.1f), ratio %.2f (cpu %.2f); "
        "application work per candidate %.1f us\n",
        work, w, wCpu, floor, f, fCpu, w / f, wCpu / fCpu, w - f);
  }
  benchmark::Shutdown();
  return 0;
}

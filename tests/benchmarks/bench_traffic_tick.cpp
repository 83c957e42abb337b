// One second of the connected state on the application thread: the virtual clock moves a second,
// the traffic poll's "getTunTraffic" round trip to the Windows program's real tunnel channel
// (scripted engines) over the real messenger, the sample and its observables, and the
// connected-time ticker's text; then the same second with the home screen shown, whose time
// label alone follows the tick. Beside them, their floor: the bare "getTunTraffic" round trip over
// the same messenger. Then the tenth sample's store of the totals with a 2.2 MB dashboard stored
// in the settings file, until the file is written and on the application thread alone, beside
// their floor: one plain write of the same file.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/core/context.h"
#include "app/data/storage/local_storage_provider.h"
#include "app/data/storage/preferences_store.h"
#include "app/data/storage/shared_store.h"
#include "app/data/storage/storage_keys.h"
#include "app/logic/services/connected_endpoints.h"
#include "app/logic/traffic/traffic_sender.h"
#include "app/logic/tunnel_bridge/channel_messenger.h"
#include "app/logic/tunnel_bridge/conf.h"
#include "app/view/l10n/translations.h"
#include "app/view/screens/home/home_screen.h"
#include "app/view/screens/home/home_screen_flags.h"
#include "host/native_log.h"
#include "host/tunnel_control_channel.h"
#include "messaging/message_bridge.h"
#include "messaging/method_channel.h"
#include "tests/host/scripted_engines.h"
#include "tests/support/controllers_access.h"
#include "tests/support/event_loop.h"
#include "tests/support/gate.h"
#include "tests/support/test_paths.h"
#include "tests/support/virtual_time.h"

namespace {

using namespace std::chrono_literals;
using test_support::postToQt;
using test_support::runUntil;

// Mean wall and CPU time per iteration, in microseconds, by benchmark.
std::map<std::string, std::pair<double, double>> g_meanMicros;

// The application's context on local storage in a temporary folder and virtual time.
struct AppSide {
  AppSide() {
    app::StoragePaths paths;
    paths.boxFolder = dir.path() + "/Documents";
    paths.preferencesFile = dir.path() + "/Roaming/Baltrove/Orvanta/preferences.json";
    paths.olderSettingsFile = dir.path() + "/Roaming/older/preferences.json";
    ctx.get<app::LocalStorageProvider>().init(paths);
    time = &test_support::installVirtualTime(ctx);
  }
  QTemporaryDir dir;
  app::Context ctx;
  test_support::VirtualTime* time = nullptr;
};

// The Windows program's tunnel channel with a running scripted Xray engine whose counters the
// monitor has read once; the monitor then parks.
struct HostSide {
  explicit HostSide(messaging::BinaryMessenger& messenger) {
    output.write = [](std::string_view) {};
    output.flush = [] {};
    output.local_time = [] { return host::platform::LocalTime{}; };
    log.emplace(std::move(output));
    engines.xray.running = true;
    engines.xray.rx = 123456;
    engines.xray.tx = 7890;
    channel.emplace(*log, engines.engines(), [this](std::chrono::milliseconds) { gate.Pass(); });
    channel->Register(messenger, postToQt);
    gate.WaitForArrivals(1);
    channel->monitor().Tick();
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

// Connected to the scripted Xray engine, its first sample taken; with `home`, the home screen in
// English is shown over the controller.
void connectedSeconds(benchmark::State& state, bool home) {
  AppSide app;
  messaging::MessageBridge bridge(postToQt);
  app.ctx.get<app::ChannelMessenger>().messenger = &bridge.app();
  HostSide host(bridge.host());
  // Address lookups and delay probes fail at once; they are not part of the second.
  auto& endpoints = app.ctx.get<app::ConnectedEndpoints>();
  endpoints.publicIpServices = {QUrl("http://127.0.0.1:1/"), QUrl("http://127.0.0.1:1/"),
                                QUrl("http://127.0.0.1:1/")};
  endpoints.connectivityCheckUrl = QUrl("http://127.0.0.1:1/");
  app::wireControllers(app.ctx);
  auto& controller = app.ctx.get<app::ConnectionController>();
  auto& info = app.ctx.get<app::ConnectedInfoController>();
  auto& traffic = app.ctx.get<app::TrafficSender>();
  int samples = 0;
  QObject receiver;
  QObject::connect(&traffic, &app::TrafficSender::changed, &receiver, [&] { ++samples; });
  std::unique_ptr<app::HomeScreen> screen;
  if (home) {
    app.ctx.get<app::HomeScreenFlags>().updateCheckStarted = true;
    auto& tr = app.ctx.get<app::Translations>();
    tr.setAssetsFolder(test_support::sourcePath("app"));
    tr.load("en", "en");
    screen = std::make_unique<app::HomeScreen>(app.ctx);
    screen->resize(360, 690);
    screen->show();
  }
  // Announcements that rebuild the home screen, counted over the measured seconds.
  int rebuilds = 0;
  QObject::connect(&controller, &app::ConnectionController::connectionChanged, &receiver,
                   [&] { ++rebuilds; });
  QObject::connect(&app.ctx.get<app::ServerSelectionController>(),
                   &app::ServerSelectionController::selectionChanged, &receiver,
                   [&] { ++rebuilds; });
  QObject::connect(&app.ctx.get<app::ConnectedInfoController>(),
                   &app::ConnectedInfoController::changed, &receiver, [&] { ++rebuilds; });
  QObject::connect(&app.ctx.get<app::AccountController>(),
                   &app::AccountController::dashboardChanged, &receiver, [&] { ++rebuilds; });
  controller.handleConnectionState(31);
  runUntil([&] { return samples >= 1 && traffic.lastRxBytes != 0; });
  runUntil([&] { return !info.isFetchingPublicIp() && !info.isPingingConnectedServer(); });
  QCoreApplication::processEvents();

  const int rebuildsBefore = rebuilds;
  std::int64_t seconds = 0;
  for (auto _ : state) {
    const int before = samples;
    app.time->advance(1s);
    runUntil([&] { return samples > before; });
    if (home) QCoreApplication::processEvents();  // the label's repaint
    ++seconds;
  }
  benchmark::DoNotOptimize(info.connectedTime());
  state.counters["ticker"] = static_cast<double>(info.connectedTime().size());
  state.counters["home_rebuilds_per_second"] =
      seconds ? static_cast<double>(rebuilds - rebuildsBefore) / static_cast<double>(seconds) : 0;
}

void BM_ConnectedSecond(benchmark::State& state) { connectedSeconds(state, false); }
BENCHMARK(BM_ConnectedSecond)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void BM_ConnectedSecondWithHome(benchmark::State& state) { connectedSeconds(state, true); }
BENCHMARK(BM_ConnectedSecondWithHome)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void BM_TrafficRoundTripFloor(benchmark::State& state) {
  messaging::MessageBridge bridge(postToQt);
  HostSide host(bridge.host());
  messaging::MethodChannel appSide(bridge.app(), app::conf::kChannelName);
  for (auto _ : state) {
    bool replied = false;
    appSide.InvokeMethod("getTunTraffic", {}, [&](messaging::MethodReply reply) {
      benchmark::DoNotOptimize(reply);
      replied = true;
    });
    runUntil([&] { return replied; });
  }
}
BENCHMARK(BM_TrafficRoundTripFloor)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// A dashboard's text of about 2.2 MB, stored encrypted (as hex, twice its size) as the
// application stores it.
std::string largeDashboard() {
  std::string text = R"({"data":{"Services":[)";
  while (text.size() < 2200 * 1024) {
    text += R"({"id":"g","name":"Group","countries":[{"id":"c","code":"DEU","servers":[]}]},)";
  }
  text.back() = ']';
  text += "}}";
  return text;
}

struct StoreWithDashboard {
  StoreWithDashboard() {
    store.setEncrypted(app::storage_keys::kLoginRp, largeDashboard());
    store.setUsageTraffic(1, 2);
    prefs.flush();
  }
  QByteArray fileBytes() const {
    QFile file(prefs.filePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  AppSide app;
  app::SharedStore& store = app.ctx.get<app::SharedStore>();
  app::PreferencesStore& prefs = app.ctx.get<app::LocalStorageProvider>().prefs();
};

// The store as every tenth sample makes it, until the file is written (on the store's writer
// thread).
void BM_TenthSampleStore(benchmark::State& state) {
  StoreWithDashboard s;
  double total = 1;
  for (auto _ : state) {
    total += 1000;
    s.store.setUsageTraffic(total, total * 2);
    if (!s.prefs.flush()) state.SkipWithError("the write failed");
  }
  state.counters["file_bytes"] = static_cast<double>(s.fileBytes().size());
}
BENCHMARK(BM_TenthSampleStore)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

// The part of the same store that runs on the application thread; its file is written meanwhile.
void BM_TenthSampleStoreOnTheUiThread(benchmark::State& state) {
  StoreWithDashboard s;
  double total = 1;
  for (auto _ : state) {
    total += 1000;
    s.store.setUsageTraffic(total, total * 2);
    state.PauseTiming();
    s.prefs.flush();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_TenthSampleStoreOnTheUiThread)->Unit(benchmark::kMillisecond)->Iterations(100);

// The floor: one plain atomic write of the same file's bytes.
void BM_FileWriteFloor(benchmark::State& state) {
  QByteArray bytes;
  {
    StoreWithDashboard s;
    bytes = s.fileBytes();
  }
  QTemporaryDir dir;
  for (auto _ : state) {
    QSaveFile file(dir.path() + "/preferences.json");
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush() ||
        !file.commit())
      state.SkipWithError("the write failed");
  }
  state.counters["file_bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_FileWriteFloor)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

// Keeps each benchmark's time per iteration for the ratios: with repetitions, their median (the
// other aggregates, such as the coefficient of variation, are not times).
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      if (run.run_type != Run::RT_Iteration &&
          !(run.run_type == Run::RT_Aggregate && run.aggregate_name == "median"))
        continue;
      const double unit = benchmark::GetTimeUnitMultiplier(run.time_unit);
      g_meanMicros[run.run_name.function_name] = {run.GetAdjustedRealTime() / unit * 1e6,
                                                  run.GetAdjustedCPUTime() / unit * 1e6};
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto ratio = [](const char* work, const char* floor, double goal = 0) {
    if (!g_meanMicros.count(work) || !g_meanMicros.count(floor)) return;
    const auto [w, wCpu] = g_meanMicros[work];
    const auto [f, fCpu] = g_meanMicros[floor];
    std::printf(
        "%s: %.1f us (cpu %.1f), floor %s: %.1f us (cpu %.1f), ratio %.2f (cpu %.2f); %s one "
        "16 ms frame",
        work, w, wCpu, floor, f, fCpu, w / f, wCpu / fCpu, w < 16000 ? "within" : "OVER");
    if (goal > 0) std::printf("; goal within %.1fx%s", goal, w / f <= goal ? "" : "  NOT MET");
    std::printf("\n");
  };
  ratio("BM_ConnectedSecond", "BM_TrafficRoundTripFloor");
  ratio("BM_ConnectedSecondWithHome", "BM_TrafficRoundTripFloor");
  ratio("BM_TenthSampleStore", "BM_FileWriteFloor", 2.0);
  ratio("BM_TenthSampleStoreOnTheUiThread", "BM_FileWriteFloor");
  benchmark::Shutdown();
  return 0;
}

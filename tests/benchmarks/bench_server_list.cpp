// Opening the server list: the screen made, laid out and painted once at the window's size,
// with 12,000 servers beside the same with 100. The screen makes only the rows it shows, so the
// two should cost about the same. Two shapes: many countries with the selected (open) one first,
// and one country holding every server, open. Also the memory the list takes at its peak while
// it opens, against the 12,000 servers' own size in memory.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "app/core/context.h"
#include "app/data/storage/local_storage_provider.h"
#include "app/data/storage/shared_store.h"
#include "app/view/l10n/translations.h"
#include "app/view/screens/servers/server_screen.h"
#include "app/view/theme/app_fonts.h"
#include "app/view/theme/app_theme.h"
#include "tests/benchmarks/side_by_side.h"
#include "tests/support/controllers_access.h"
#include "tests/support/test_paths.h"
#include "tests/support/virtual_time.h"

namespace {

// A v2ray server about the size of one in a large dashboard (some 800 bytes of JSON).
app::VpnService server(int i) {
  app::VpnService s;
  s.id = "srv-" + std::to_string(i);
  s.name = "Frankfurt " + std::to_string(i);
  s.protocolType = app::ProtocolType::v2ray_protocol;
  if (i % 3 == 0) s.statusColor = "#4CAF50";
  if (i % 4 == 0)
    s.tags = app::Json::array({app::Json{{"translations", {{"en", "Gaming"}, {"fa", "بازی"}}}},
                               app::Json{{"translations", {{"en", "Streaming"}}}}});
  s.authorizationString = app::Json(std::string(600, 'a' + i % 26));
  return s;
}

struct Opened {
  Opened(int countries, int perCountry) {
    app::StoragePaths paths;
    paths.boxFolder = dir.path() + "/Documents";
    paths.preferencesFile = dir.path() + "/Roaming/preferences.json";
    paths.olderSettingsFile = dir.path() + "/Roaming/older/preferences.json";
    ctx.get<app::LocalStorageProvider>().init(paths);
    test_support::installVirtualTime(ctx);
    ctx.get<app::SharedStore>().setLanguage("en");
    auto& tr = ctx.get<app::Translations>();
    tr.setAssetsFolder(test_support::sourcePath("app"));
    tr.load("en", "en");
    // The application's theme, as the root view gives it to every screen.
    const app::AppTheme theme = app::createDarkTheme(ctx, ctx.get<app::AppFonts>().appFont());
    QApplication::setPalette(theme.palette());
    QApplication::setFont(theme.font());
    app::Protocols group;
    group.id = "g1";
    group.name = "V2ray";
    group.countries.emplace();
    int n = 0;
    for (int c = 0; c < countries; ++c) {
      app::CountryServices country;
      country.countryNameTranslations = app::Json{{"en", "Country " + std::to_string(c)}};
      country.servers.emplace();
      for (int i = 0; i < perCountry; ++i) country.servers->push_back(server(n++));
      group.countries->push_back(std::move(country));
    }
    app::ControllersTestAccess(ctx).selectedProtocol() = group;
    ctx.get<app::ServerSelectionController>().setVpnService(
        group.countries->front().servers->front());
  }
  QTemporaryDir dir;
  app::Context ctx;
};

void openList(benchmark::State& state, int countries, int perCountry) {
  Opened opened(countries, perCountry);
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    auto screen = std::make_unique<app::ServerScreen>(opened.ctx);
    screen->resize(360, 690);
    screen->show();
    QApplication::processEvents();  // the first layout and paint
    const auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    screen.reset();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  state.counters["servers"] = countries * perCountry;
}

// A new dashboard applied with a server refresh, as each sign-in and refresh does: the selected
// group is taken from it (and the one before let go of).
void refreshSelection(benchmark::State& state, int countries, int perCountry) {
  Opened opened(countries, perCountry);
  app::ControllersTestAccess access(opened.ctx);
  app::LoginRp dashboard;
  dashboard.data.emplace();
  dashboard.data->services = std::vector<app::Protocols>{*access.selectedProtocol().held};
  auto& selection = opened.ctx.get<app::ServerSelectionController>();
  for (auto _ : state) {
    state.PauseTiming();
    access.dashboard() = app::LoginRp(dashboard);
    state.ResumeTiming();
    if (!selection.refreshSelectedServer(false)) state.SkipWithError("not refreshed");
    selection.restoreSelection();
  }
  state.counters["servers"] = countries * perCountry;
}

// The heap in use, in bytes: small blocks and the large ones malloc maps on their own.
double heapBytes() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<double>(info.uordblks + info.hblkhd);
}

// A line of /proc/self/status in bytes ("VmRSS", "VmHWM"); 0 where it cannot be read.
double statusBytes(const char* field) {
  QFile file("/proc/self/status");
  if (!file.open(QIODevice::ReadOnly)) return 0;
  const QByteArray prefix = QByteArray(field) + ":";
  for (QByteArray line = file.readLine(); !line.isEmpty(); line = file.readLine())
    if (line.startsWith(prefix))
      return line.mid(prefix.size()).trimmed().split(' ').front().toDouble() * 1024;
  return 0;
}

// The process's peak memory while the list opens with 12,000 servers, beyond what it held
// before, against the servers' own size in memory (the heap a context with them takes beyond
// one with a single server). The peak is the kernel's high-water mark of resident memory,
// reset just before the list opens.
void memoryOfOpening() {
  malloc_trim(0);
  double before = heapBytes();
  auto small = std::make_unique<Opened>(1, 1);
  const double smallContext = heapBytes() - before;
  before = heapBytes();
  Opened opened(60, 200);
  const double dashboard = heapBytes() - before - smallContext;
  small.reset();
  malloc_trim(0);
  QFile reset("/proc/self/clear_refs");
  const bool peakReset = reset.open(QIODevice::WriteOnly) && reset.write("5") == 1;
  reset.close();
  const double resident = statusBytes("VmRSS");
  auto screen = std::make_unique<app::ServerScreen>(opened.ctx);
  screen->resize(360, 690);
  screen->show();
  QApplication::processEvents();  // the first layout and paint
  const double peak = statusBytes("VmHWM") - resident;
  screen.reset();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  if (!peakReset || resident == 0 || dashboard <= 0) {
    std::printf("memory of opening the list: not measurable here\n");
    return;
  }
  const double ratio = (dashboard + peak) / dashboard;
  std::printf(
      "memory: 12,000 servers take %.1f MB; opening the list adds %.1f MB at its peak; the "
      "servers and the list at that peak %.2fx the servers alone (goal within 2x)%s\n",
      dashboard / 1e6, peak / 1e6, ratio, ratio <= 2 ? "" : "  NOT MET");
}

void BM_RefreshSelection12000(benchmark::State& s) { refreshSelection(s, 60, 200); }
void BM_RefreshSelection100(benchmark::State& s) { refreshSelection(s, 5, 20); }
BENCHMARK(BM_RefreshSelection12000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefreshSelection100)->Unit(benchmark::kMillisecond);

void BM_OpenManyCountries12000(benchmark::State& s) { openList(s, 60, 200); }
void BM_OpenManyCountries100(benchmark::State& s) { openList(s, 5, 20); }
void BM_OpenOneCountry12000(benchmark::State& s) { openList(s, 1, 12000); }
void BM_OpenOneCountry100(benchmark::State& s) { openList(s, 1, 100); }
BENCHMARK(BM_OpenManyCountries12000)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_OpenManyCountries100)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_OpenOneCountry12000)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_OpenOneCountry100)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  memoryOfOpening();
  return bench::runSideBySide(argc, argv,
                              {{"BM_OpenManyCountries12000", "BM_OpenManyCountries100", 2.0},
                               {"BM_OpenOneCountry12000", "BM_OpenOneCountry100", 2.0},
                               {"BM_RefreshSelection12000", "BM_RefreshSelection100"}});
}

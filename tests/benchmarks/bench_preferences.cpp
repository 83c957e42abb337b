// The cost of one settings write while connected: the traffic totals are stored every 10 s,
// and each write rewrites the whole preferences file, which holds the cached dashboard
// (about 1 MB of JSON, encrypted to 2 MB of hexadecimal text). Its floor is writing the same
// bytes to a temporary file, syncing it and renaming it over the file.
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "app/core/context.h"
#include "app/data/storage/local_storage_provider.h"
#include "app/data/storage/preferences_store.h"
#include "app/data/storage/shared_store.h"
#include "tests/benchmarks/side_by_side.h"

namespace {

std::string dashboardOfAboutOneMegabyte() {
  nlohmann::ordered_json servers = nlohmann::ordered_json::array();
  std::string dump;
  for (int i = 0; dump.size() < (1u << 20); ++i) {
    servers.push_back({{"id", i},
                       {"name", "Server " + std::to_string(i)},
                       {"country", "DEU"},
                       {"config", std::string(400, 'c')}});
    if (i % 100 == 0) dump = servers.dump();
  }
  return nlohmann::ordered_json{{"data", {{"servers", servers}}}}.dump();
}

struct Profile {
  QTemporaryDir dir;
  app::StoragePaths paths;
  app::Context ctx;
  std::string dashboard = dashboardOfAboutOneMegabyte();

  Profile() {
    paths.boxFolder = dir.path() + "/Documents";
    paths.preferencesFile = dir.path() + "/Roaming/Baltrove/Orvanta/preferences.json";
    ctx.get<app::LocalStorageProvider>().init(paths);
    ctx.get<app::SharedStore>().setEncrypted(app::storage_keys::kLoginRp, dashboard);
    ctx.get<app::LocalStorageProvider>().prefs().flush();
  }
};

void BM_PreferencesRewriteWithDashboard(benchmark::State& state) {
  Profile profile;
  auto& store = profile.ctx.get<app::SharedStore>();
  auto& prefs = profile.ctx.get<app::LocalStorageProvider>().prefs();
  double bytes = 0;
  for (auto _ : state) {
    bytes += 1024;
    // Until the file is written on the store's writer thread.
    if (!store.setUsageTrafficUp(bytes) || !prefs.flush()) state.SkipWithError("write failed");
  }
  state.counters["dashboard_bytes"] = static_cast<double>(profile.dashboard.size());
}
BENCHMARK(BM_PreferencesRewriteWithDashboard)->Unit(benchmark::kMillisecond);

// The floor: the same bytes written to a temporary file, synced and renamed over the file.
void BM_WriteSyncRenameFloor(benchmark::State& state) {
  Profile profile;
  QFile file(profile.paths.preferencesFile);
  if (!file.open(QIODevice::ReadOnly)) state.SkipWithError("no preferences file");
  const QByteArray bytes = file.readAll();
  const std::string path = profile.paths.preferencesFile.toStdString();
  const std::string temporary = path + ".tmp";
  for (auto _ : state) {
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const bool ok =
        fd >= 0 && ::write(fd, bytes.constData(), bytes.size()) == bytes.size() && ::fsync(fd) == 0;
    if (fd >= 0) ::close(fd);
    if (!ok || std::rename(temporary.c_str(), path.c_str()) != 0)
      state.SkipWithError("write failed");
  }
  state.counters["file_bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_WriteSyncRenameFloor)->Unit(benchmark::kMillisecond);

// The heap's bytes in use, in every arena and in mapped blocks.
double heapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<double>(info.uordblks + info.hblkhd);
}

// How much the preferences store holds for one large text (the stored dashboard), measured on the
// heap around it: once read back from the file at a restart, and once stored in a session as the
// dashboard is. Its floor is the text itself, held once.
void reportHeldMemory() {
  QTemporaryDir dir;
  const QString path = dir.path() + "/preferences.json";
  std::string value(4u << 20, '\0');
  for (std::size_t i = 0; i < value.size(); ++i) value[i] = "0123456789abcdef"[(i * 7) % 16];
  {
    app::PreferencesStore store(path);
    store.open();
    if (!store.setString("loginRp", value) || !store.flush()) std::printf("not written\n");
  }
  malloc_trim(0);
  const double beforeOpen = heapInUse();
  app::PreferencesStore store(path);
  store.open();
  const double afterRestart = heapInUse() - beforeOpen;
  const double beforeSet = heapInUse();
  // As the dashboard is stored: its written form made beforehand (off the UI thread in the app).
  if (!store.setPrepared("other", app::PreferencesStore::prepare("other", std::string(value))) ||
      !store.flush())
    std::printf("not written\n");
  const double afterSet = heapInUse() - beforeSet;
  const double size = static_cast<double>(value.size());
  constexpr double kGoal = 1.2;
  for (const auto& [what, held] : {std::pair{"read back at a restart", afterRestart},
                                   std::pair{"stored in a session", afterSet}}) {
    std::printf(
        "memory held for a text of %.1f MB %s: %.1f MB, %.2fx the text (goal within %.1fx)%s\n",
        size / 1e6, what, held / 1e6, held / size, kGoal, held / size <= kGoal ? "" : "  NOT MET");
  }
}

}  // namespace

int main(int argc, char** argv) {
  reportHeldMemory();
  return bench::runSideBySide(
      argc, argv, {{"BM_PreferencesRewriteWithDashboard", "BM_WriteSyncRenameFloor", 1.5}});
}

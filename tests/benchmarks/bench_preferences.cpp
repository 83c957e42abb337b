// The cost of one settings write while connected: the traffic totals are stored every 10 s,
// and each write rewrites the whole preferences file, which holds the cached dashboard
// (about 1 MB of JSON, encrypted to 2 MB of hexadecimal text). Its floor is writing the same
// bytes to a temporary file, syncing it and renaming it over the file.
#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "app/core/context.h"
#include "app/data/storage/local_storage_provider.h"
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

}  // namespace

int main(int argc, char** argv) {
  return bench::runSideBySide(
      argc, argv, {{"BM_PreferencesRewriteWithDashboard", "BM_WriteSyncRenameFloor", 1.5}});
}

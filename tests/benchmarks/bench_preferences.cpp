// The cost of one settings write while connected: the traffic totals are stored every 10 s,
// and each write rewrites the whole preferences file, which holds the cached dashboard
// (about 1 MB of JSON, encrypted to 2 MB of hexadecimal text).
#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <nlohmann/json.hpp>

#include "app/core/context.h"
#include "app/data/storage/local_storage_provider.h"
#include "app/data/storage/shared_store.h"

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

void BM_PreferencesRewriteWithDashboard(benchmark::State& state) {
  QTemporaryDir dir;
  app::StoragePaths paths;
  paths.boxFolder = dir.path() + "/Documents";
  paths.preferencesFile = dir.path() + "/Roaming/Baltrove/Orvanta/preferences.json";
  app::Context ctx;
  ctx.get<app::LocalStorageProvider>().init(paths);
  auto& store = ctx.get<app::SharedStore>();
  const std::string dashboard = dashboardOfAboutOneMegabyte();
  store.setEncrypted(app::storage_keys::kLoginRp, dashboard);

  double bytes = 0;
  for (auto _ : state) {
    bytes += 1024;
    if (!store.setUsageTrafficUp(bytes)) state.SkipWithError("write failed");
  }
  state.counters["dashboard_bytes"] = static_cast<double>(dashboard.size());
}
BENCHMARK(BM_PreferencesRewriteWithDashboard)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

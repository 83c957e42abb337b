// Storage start-up on a profile whose preferences file holds a cached dashboard (2.5 MB of
// file), as every start of the application after a sign-in does. Its floor is reading the
// preferences file and the box files and parsing the preferences with simdjson.
#include <simdjson.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <nlohmann/json.hpp>

#include "app/core/context.h"
#include "app/data/storage/local_storage_provider.h"
#include "app/data/storage/shared_store.h"
#include "tests/benchmarks/side_by_side.h"

namespace {

struct Profile {
  QTemporaryDir dir;
  app::StoragePaths paths;

  Profile() {
    paths.boxFolder = dir.path() + "/Documents";
    paths.preferencesFile = dir.path() + "/Roaming/Baltrove/Orvanta/preferences.json";
    paths.olderSettingsFile = dir.path() + "/Roaming/com.example/Orvanta/preferences.json";
    app::Context ctx;
    ctx.get<app::LocalStorageProvider>().init(paths);
    auto& store = ctx.get<app::SharedStore>();
    // About 1.2 MB of dashboard JSON, 2.5 MB once encrypted as hexadecimal text.
    nlohmann::ordered_json servers = nlohmann::ordered_json::array();
    for (int i = 0; i < 2800; ++i)
      servers.push_back(
          {{"id", i}, {"name", "Server " + std::to_string(i)}, {"config", std::string(400, 'c')}});
    store.setEncrypted(app::storage_keys::kLoginRp,
                       nlohmann::ordered_json{{"data", {{"servers", servers}}}}.dump());
    store.setEncryptedToken("token");
    store.setLanguage("en");
    store.setCacheVersion();
    ctx.get<app::LocalStorageProvider>().directedDomainBox().put(std::string("example.com"),
                                                                 R"({"direct":true})");
  }

  qint64 preferencesBytes() const { return QFileInfo(paths.preferencesFile).size(); }
};

void BM_StorageStart(benchmark::State& state) {
  Profile profile;
  for (auto _ : state) {
    app::Context ctx;
    ctx.get<app::LocalStorageProvider>().init(profile.paths);
    if (ctx.get<app::SharedStore>().getLanguage() != "en" ||
        ctx.get<app::SharedStore>().get(app::storage_keys::kLoginRp, "").size() < 2'000'000)
      state.SkipWithError("the preferences were not read");
  }
  state.counters["preferences_bytes"] = static_cast<double>(profile.preferencesBytes());
}
BENCHMARK(BM_StorageStart)->Unit(benchmark::kMillisecond);

// The floor: the same files read, and the preferences parsed by simdjson (one parser kept
// across the runs, so that its buffers are warm).
void BM_ReadAndParseFloor(benchmark::State& state) {
  Profile profile;
  simdjson::dom::parser parser;
  const QStringList boxes = QDir(profile.paths.boxFolder).entryList({"*.box"}, QDir::Files);
  for (auto _ : state) {
    for (const QString& name : boxes) {
      QFile box(profile.paths.boxFolder + "/" + name);
      if (!box.open(QIODevice::ReadOnly)) state.SkipWithError("no box");
      benchmark::DoNotOptimize(box.readAll());
    }
    QFile file(profile.paths.preferencesFile);
    if (!file.open(QIODevice::ReadOnly)) state.SkipWithError("no preferences file");
    const QByteArray bytes = file.readAll();
    simdjson::dom::element root;
    if (parser.parse(bytes.constData(), bytes.size()).get(root)) state.SkipWithError("not JSON");
    benchmark::DoNotOptimize(root);
  }
  state.counters["preferences_bytes"] = static_cast<double>(profile.preferencesBytes());
}
BENCHMARK(BM_ReadAndParseFloor)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::runSideBySide(argc, argv, {{"BM_StorageStart", "BM_ReadAndParseFloor", 3.0}});
}

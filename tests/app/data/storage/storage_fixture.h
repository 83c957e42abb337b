#pragma once

#include <QTemporaryDir>
#include <memory>

#include "app/core/config/storage_paths.h"
#include "app/core/context.h"
#include "app/data/storage/local_storage_provider.h"
#include "app/data/storage/shared_store.h"

namespace app::test {

// A fresh context whose local storage lives in a per-test temporary folder.
class StorageFixture {
 public:
  StorageFixture() {
    paths.boxFolder = dir.path() + "/Documents";
    paths.preferencesFile = dir.path() + "/Roaming/Baltrove/Orvanta/preferences.json";
    paths.olderSettingsFile = dir.path() + "/Roaming/com.example/Orvanta/preferences.json";
  }

  // Creates the context and runs init.
  void start() {
    ctx = std::make_unique<Context>();
    ctx->get<LocalStorageProvider>().init(paths);
  }
  // Drops the context (closing the boxes) and starts again on the same files.
  void restart() {
    ctx.reset();
    start();
  }

  SharedStore& store() { return ctx->get<SharedStore>(); }
  LocalStorageProvider& storage() { return ctx->get<LocalStorageProvider>(); }

  QTemporaryDir dir;
  StoragePaths paths;
  std::unique_ptr<Context> ctx;
};

}  // namespace app::test

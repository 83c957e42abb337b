// The preferences loader: any content of preferences.json, then one write.
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cstddef>
#include <cstdint>

#include "app/data/storage/preferences_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const QString folder =
      QDir::tempPath() + QStringLiteral("/orvanta-preferences-fuzz-") + QString::number(getpid());
  QDir(folder).removeRecursively();
  QDir().mkpath(folder);
  const QString path = folder + QStringLiteral("/preferences.json");
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return 0;
  file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
  file.close();
  app::PreferencesStore store(path);
  store.open();
  for (const auto& key : store.keys()) store.getString(key);
  store.setString("currentLanguage", "en");
  return 0;
}

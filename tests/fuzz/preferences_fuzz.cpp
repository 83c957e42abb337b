// The preferences loader: any content of preferences.json, then one write.
//
// Everything that does not depend on the input is set up once: one folder for the whole run,
// removed at exit, in memory where the system has such a folder (the write's flush to disk
// then costs nothing); one store, which each input opens again, so its writer thread serves the
// whole run; and the log quiet. Each input rewrites the file, waits for the store's write and
// removes the copy an unusable file was moved aside to, so every input starts from the same
// folder.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtGlobal>
#include <cstddef>
#include <cstdint>

#include "app/data/storage/preferences_store.h"

namespace {

QString memoryFolderOrTemp() {
  const QFileInfo shm(QStringLiteral("/dev/shm"));
  return shm.isDir() && shm.isWritable() ? shm.absoluteFilePath() : QDir::tempPath();
}

struct Run {
  Run() : folder(memoryFolderOrTemp() + QStringLiteral("/orvanta-preferences-fuzz-XXXXXX")) {
    // The store's notes on unusable files, one per input, say nothing the run checks.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  }
  QTemporaryDir folder;
  QString path = folder.filePath(QStringLiteral("preferences.json"));
  QString movedAside = path + QStringLiteral(".bad");
  app::PreferencesStore store{path};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Run run;
  if (!run.folder.isValid()) return 0;
  {
    QFile file(run.path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
    file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
  }
  run.store.open();
  for (const auto& key : run.store.keys()) run.store.getString(key);
  run.store.setString("currentLanguage", "en");
  run.store.flush();
  QFile::remove(run.movedAside);
  return 0;
}

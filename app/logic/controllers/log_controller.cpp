/*
 * Keeps a debug log in two separate places, a file on disk and text in memory, each filled by its
 * own call and left alone without the debug switch.
 */
#include "app/logic/controllers/log_controller.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "app/core/context.h"
#include "app/core/utils/debug_switch.h"
#include "app/data/storage/local_storage_provider.h"

namespace app {

LogController::LogController(Context& ctx) : debug(isDebugApi()), ctx_(ctx) {}

void LogController::onInit() {
  const QString folder =
      QFileInfo(ctx_.get<LocalStorageProvider>().paths().preferencesFile).absolutePath();
  logFile = QDir(folder).filePath(QStringLiteral("log.txt"));
}

void LogController::writeToLogFile(const std::string& text) {
  // Before onInit there is no path, and the text is dropped.
  if (!debug || !logFile) return;
  QDir().mkpath(QFileInfo(*logFile).absolutePath());
  QFile file(*logFile);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return;
  file.write(QByteArray::fromStdString(text + "\n"));
}

void LogController::addLogLine(const std::string& text) {
  if (!debug) return;
  logLines.push_back(text);
  // The same lines as one string, so clearList has to empty both.
  logText += text + "\n";
  emit changed();
}

void LogController::clearList() {
  if (!debug) return;
  logLines.clear();
  logText.clear();
  emit changed();
}

}  // namespace app

/*
 * Gives the executable's folder as QFileInfo's canonical path, with symbolic links resolved.
 */
#include "app/core/utils/program_folder.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace app {

std::string getCurrentExeDir() {
  QFileInfo exe(QCoreApplication::applicationFilePath());
  return exe.canonicalPath().toStdString();
}

}  // namespace app

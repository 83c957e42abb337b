/*
 * Builds full program paths from two folders fixed at construction. Whether a file exists there is
 * not checked, so that is left to the caller.
 */
#include "app/logic/cmd/program_resolver.h"

#include <QDir>

#include "app/core/utils/program_folder.h"

#ifdef _WIN32
#include "app/core/config/known_folders.h"
#endif

namespace app {

namespace {

std::optional<QString> inFolder(const QString& folder, const QString& fileName) {
  // QDir takes an empty path as the working directory, so without this a program there could be
  // picked.
  if (folder.isEmpty()) return std::nullopt;
  return QDir::cleanPath(QDir(folder).filePath(fileName));
}

}  // namespace

ProgramResolver ProgramResolver::standard() {
#ifdef _WIN32
  // Forward slashes are the form QDir works with.
  QString system = QDir::fromNativeSeparators(QString::fromStdU16String(systemFolder()));
#else
  QString system;  // tasklist and taskkill exist only on Windows
#endif
  return ProgramResolver(std::move(system), QString::fromStdString(getCurrentExeDir()));
}

std::optional<QString> ProgramResolver::systemProgram(const QString& name) const {
  // Takes the bare name: "tasklist" becomes "tasklist.exe", whereas bundledProgram expects the
  // extension in its argument.
  return inFolder(systemFolder_, name + QStringLiteral(".exe"));
}

std::optional<QString> ProgramResolver::bundledProgram(const QString& fileName) const {
  return inFolder(programFolder_, fileName);
}

}  // namespace app

#pragma once

#include <QString>
#include <optional>

namespace app {

// Where the helper programs lie. Every program is started by its full path with a list of
// arguments: nothing is looked up on the search path, and no shell reads a command line.
class ProgramResolver {
 public:
  ProgramResolver(QString systemFolder, QString programFolder)
      : systemFolder_(std::move(systemFolder)), programFolder_(std::move(programFolder)) {}

  // This machine's: the Windows system folder (none elsewhere) and the running program's folder.
  static ProgramResolver standard();

  // "<system folder>/<name>.exe" for a program of the system (tasklist, taskkill); none when
  // the system folder is unknown.
  std::optional<QString> systemProgram(const QString& name) const;
  // "<program folder>/<file name>" for a program shipped beside ours; none when that folder is
  // unknown.
  std::optional<QString> bundledProgram(const QString& fileName) const;

 private:
  QString systemFolder_;
  QString programFolder_;
};

}  // namespace app

/*
 * Renames a file to the first unused backup name and reports whether that worked.
 */
#include "app/data/storage/move_aside.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

namespace app {

bool moveAside(const QString& path) {
  QString bad = path + QStringLiteral(".bad");
  // exists() follows links, so a dangling one needs its own check to count as taken.
  for (int n = 2; QFileInfo::exists(bad) || QFileInfo(bad).isSymLink(); ++n) {
    if (n > kMostBackups) return false;
    bad = path + QStringLiteral(".bad-") + QString::number(n);
  }
  if (!QFile::rename(path, bad)) {
    qDebug() << "storage: could not move aside" << path;
    return false;
  }
  qDebug() << "storage: unusable file moved to" << bad;
  return true;
}

}  // namespace app

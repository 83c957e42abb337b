/*
 * Keeps blocks of bytes as files found again by their key. Writing stamps the file from the
 * injected clock and reading measures the age against that same clock, so the two agree whatever
 * the system's time is.
 */
#include "app/view/widgets/image_file_cache.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace app {

ImageFileCache::ImageFileCache(QString folder, std::chrono::hours maxAge, Now now)
    : folder_(std::move(folder)), maxAge_(maxAge), now_(std::move(now)) {}

QString ImageFileCache::defaultFolder() {
  return QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation))
      .filePath(QStringLiteral("images"));
}

// The hash makes 64 hex characters of any key, so slashes or great length in a key can't spoil the
// file name.
QString ImageFileCache::filePathFor(const QString& key) const {
  const QByteArray digest = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256);
  return QDir(folder_).filePath(QString::fromLatin1(digest.toHex()));
}

std::optional<QByteArray> ImageFileCache::read(const QString& key, qint64 maxBytes) const {
  const QString path = filePathFor(key);
  const QFileInfo info(path);
  if (!info.isFile() || info.size() > maxBytes) return std::nullopt;
  const auto age = std::chrono::seconds(info.lastModified().secsTo(now_()));
  // Seconds are compared with hours exactly: at a limit of 24 hours, 86400 seconds still counts as
  // fresh and 86401 does not.
  if (age > maxAge_) return std::nullopt;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return file.read(maxBytes);
}

bool ImageFileCache::write(const QString& key, const QByteArray& bytes) {
  if (!QDir().mkpath(folder_)) return false;
  QSaveFile file(filePathFor(key));
  if (!file.open(QIODevice::WriteOnly)) return false;
  if (file.write(bytes) != bytes.size()) {
    file.cancelWriting();
    return false;
  }
  if (!file.commit()) return false;
  // The file's age is counted on the application's clock, not the file system's.
  QFile written(file.fileName());
  // ReadWrite keeps the content just written, where WriteOnly would empty it. A failed stamp
  // doesn't change the result.
  if (written.open(QIODevice::ReadWrite))
    written.setFileTime(now_(), QFileDevice::FileModificationTime);
  return true;
}

}  // namespace app

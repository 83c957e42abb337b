#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

namespace app {

// Downloaded pictures kept on disk, one file per key (named by the key's SHA-256), valid for
// `maxAge` after they were written. Both the writing time and the age are read from `now`, the
// application's clock.
class ImageFileCache {
 public:
  using Now = std::function<QDateTime()>;

  ImageFileCache(QString folder, std::chrono::hours maxAge, Now now);

  // The bytes of the key's file; none when there is no file, it is too old, larger than
  // `maxBytes` or cannot be read.
  std::optional<QByteArray> read(const QString& key, qint64 maxBytes) const;
  // Stores the bytes under the key (through a temporary file, so a reader never sees half).
  bool write(const QString& key, const QByteArray& bytes);
  QString filePathFor(const QString& key) const;
  const QString& folder() const { return folder_; }

  // The default folder: "images" in the application's cache location.
  static QString defaultFolder();

 private:
  QString folder_;
  std::chrono::hours maxAge_;
  Now now_;
};

}  // namespace app

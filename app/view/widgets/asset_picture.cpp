/*
 * Resolves asset paths against the translations' assets folder and reads them as raw bytes or as
 * decoded pixmaps. Pixmaps stay in QPixmapCache under their full path, so repeated paints skip the
 * disk until the cache drops the entry; assetBytes reads the file on each call.
 */
#include "app/view/widgets/asset_picture.h"

#include <QDir>
#include <QFile>
#include <QPixmapCache>

#include "app/core/context.h"
#include "app/view/l10n/translations.h"

namespace app {

namespace {

// An asset picture is small; a larger file is not one of ours.
constexpr qint64 kMaxAssetBytes = 4 * 1024 * 1024;

}  // namespace

QString assetFilePath(Context& context, const QString& assetPath) {
  return QDir(QString::fromStdString(context.get<Translations>().assetsFolder()))
      .filePath(assetPath);
}

QByteArray assetBytes(Context& context, const QString& assetPath) {
  QFile file(assetFilePath(context, assetPath));
  // A file that is too large looks the same to callers as a missing one.
  if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxAssetBytes) return {};
  return file.read(kMaxAssetBytes);
}

QPixmap assetPixmap(Context& context, const QString& assetPath) {
  const QString path = assetFilePath(context, assetPath);
  QPixmap pixmap;
  if (QPixmapCache::find(path, &pixmap)) return pixmap;
  const QByteArray bytes = assetBytes(context, assetPath);
  // A failure is not cached, so the next call tries the file again.
  if (bytes.isEmpty() || !pixmap.loadFromData(bytes)) return {};
  QPixmapCache::insert(path, pixmap);
  return pixmap;
}

}  // namespace app

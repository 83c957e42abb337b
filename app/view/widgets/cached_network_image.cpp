#include "app/view/widgets/cached_network_image.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

#include "app/core/context.h"
#include "app/view/widgets/network_image_cache.h"

namespace app {

CachedNetworkImage::CachedNetworkImage(Context& context, QString url, QWidget* parent)
    : QWidget(parent),
      context_(context),
      url_(std::move(url)),
      cacheKey_(NetworkImageCache::keyFor(url_, NetworkImageKind::raster)) {
  setObjectName(QStringLiteral("CachedNetworkImage"));
  setFixedSize(kSize, kSize);
  auto& cache = context_.get<NetworkImageCache>();
  connect(&cache, &NetworkImageCache::loaded, this, [this](const QString& key) {
    if (key == cacheKey_) takeBytes();
  });
  rebuild();
}

void CachedNetworkImage::setCircular(bool circular) {
  circular_ = circular;
  update();
}

void CachedNetworkImage::rebuild() {
  if (!image_.isNull()) return;
  takeBytes();
  if (image_.isNull()) context_.get<NetworkImageCache>().preCache(url_, NetworkImageKind::raster);
}

void CachedNetworkImage::takeBytes() {
  const QByteArray* bytes = context_.get<NetworkImageCache>().bytes(cacheKey_);
  if (!bytes) return;
  QByteArray copy = *bytes;
  QBuffer buffer(&copy);
  QImageReader reader(&buffer);
  // A small icon: anything that would decode into a huge bitmap is refused.
  reader.setAllocationLimit(64);
  image_ = reader.read();
  update();
}

void CachedNetworkImage::paintEvent(QPaintEvent*) {
  if (image_.isNull()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF box(rect());
  if (circular_) {
    QPainterPath clip;
    clip.addEllipse(box);
    painter.setClipPath(clip);
  }
  painter.drawImage(box, image_);
}

}  // namespace app

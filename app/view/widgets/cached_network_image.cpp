/*
 * Shows one raster picture that the shared NetworkImageCache loads. The constructor derives the
 * cache key, listens to the cache's signals and calls rebuild, which takes bytes already there or
 * asks for a load. The signals concern all pictures, so each is matched against cacheKey_ before
 * it leads to takeBytes or fail. Those two set image_ and failed_, from which state and the
 * painting follow.
 */
#include "app/view/widgets/cached_network_image.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include "app/core/context.h"
#include "app/view/widgets/network_image_cache.h"
#include "app/view/widgets/picture_placeholder.h"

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
  connect(&cache, &NetworkImageCache::failed, this, [this](const QString& key) {
    if (key == cacheKey_) fail();
  });
  rebuild();
}

void CachedNetworkImage::setCircular(bool circular) {
  circular_ = circular;
  update();
}

void CachedNetworkImage::rebuild() {
  // A decoded picture is final: later rebuilds neither decode nor load again.
  if (!image_.isNull()) return;
  takeBytes();
  if (!image_.isNull()) return;
  // A load the cache refuses at once (backing off, not fetchable) has failed as well.
  context_.get<NetworkImageCache>().preCache(
      url_, NetworkImageKind::raster, [view = QPointer<CachedNetworkImage>(this)](bool loaded) {
        // The callback may run after the widget is gone, hence the QPointer. A picture that has
        // arrived in the meantime is not marked as failed.
        if (view && !loaded && view->image_.isNull()) view->fail();
      });
}

CachedNetworkImage::State CachedNetworkImage::state() const {
  if (!image_.isNull()) return State::shown;
  return failed_ ? State::failed : State::loading;
}

void CachedNetworkImage::fail() {
  failed_ = true;
  update();
}

void CachedNetworkImage::takeBytes() {
  const QByteArray* bytes = context_.get<NetworkImageCache>().bytes(cacheKey_);
  if (!bytes) return;
  // QBuffer needs a non-const array that lives as long as the reader, and the cache hands out a
  // const one.
  QByteArray copy = *bytes;
  QBuffer buffer(&copy);
  QImageReader reader(&buffer);
  // A small icon: anything that would decode into a huge bitmap is refused.
  reader.setAllocationLimit(64);
  // The limit counts megabytes: at four bytes a pixel, 5000 by 5000 needs about 95, so read()
  // gives a null image and the view counts as failed.
  image_ = reader.read();
  if (image_.isNull()) return fail();
  failed_ = false;
  update();
}

void CachedNetworkImage::paintEvent(QPaintEvent*) {
  if (image_.isNull() && !failed_) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF box(rect());
  if (circular_) {
    QPainterPath clip;
    clip.addEllipse(box);
    painter.setClipPath(clip);
  }
  if (image_.isNull()) return paintFailedPicture(painter, box, kSize);
  // The picture is stretched to the box without keeping its proportions: 60 by 30 is squeezed to
  // 30 by 30.
  painter.drawImage(box, image_);
}

}  // namespace app

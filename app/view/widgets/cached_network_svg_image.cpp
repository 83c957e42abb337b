/*
 * Shows one SVG picture that the shared NetworkImageCache loads, drawn as vectors at the size of
 * the widget. The constructor connects to the cache first, then tries the bytes already there, and
 * starts a load only if that gave no picture. Cache signals carry a key and are matched against
 * cacheKey_, then lead to takeBytes or fail. The painting chooses between picture, placeholder and
 * progress circle from renderer_ and failed_.
 */
#include "app/view/widgets/cached_network_svg_image.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include "app/core/context.h"
#include "app/view/widgets/network_image_cache.h"
#include "app/view/widgets/picture_placeholder.h"
#include "app/view/widgets/svg_picture.h"

namespace app {

CachedNetworkSVGImage::CachedNetworkSVGImage(Context& context, QString url, QWidget* parent)
    : QWidget(parent),
      context_(context),
      url_(std::move(url)),
      cacheKey_(NetworkImageCache::svgKeyFor(url_)) {
  setObjectName(QStringLiteral("CachedNetworkSVGImage"));
  setFixedSize(kSize, kSize);
  auto& cache = context_.get<NetworkImageCache>();
  connect(&cache, &NetworkImageCache::loaded, this, [this](const QString& key) {
    if (key == cacheKey_) takeBytes();
  });
  connect(&cache, &NetworkImageCache::failed, this, [this](const QString& key) {
    if (key == cacheKey_) fail();
  });
  takeBytes();
  if (!renderer_) loadImage();
}

// Defined here because unique_ptr needs the complete SvgPicture to delete it, and the header only
// declares that class.
CachedNetworkSVGImage::~CachedNetworkSVGImage() = default;

void CachedNetworkSVGImage::preCache(Context& context, const QString& url) {
  context.get<NetworkImageCache>().preCache(url, NetworkImageKind::svg);
}

// The result points into the cache and is null while there are no bytes for the key; use it at
// once rather than keep it.
const QByteArray* CachedNetworkSVGImage::fileBytes(Context& context, const QString& key) {
  return context.get<NetworkImageCache>().bytes(key);
}

void CachedNetworkSVGImage::setCircular(bool circular) {
  circular_ = circular;
  update();
}

void CachedNetworkSVGImage::rebuild() {
  if (!renderer_) {
    takeBytes();
    if (!renderer_) loadImage();
  }
  update();
}

CachedNetworkSVGImage::State CachedNetworkSVGImage::state() const {
  // The picture is asked about first, so a later failure signal does not hide one that is already
  // shown.
  if (renderer_) return State::shown;
  return failed_ ? State::failed : State::loading;
}

void CachedNetworkSVGImage::loadImage() {
  // A load the cache refuses at once (backing off, not fetchable) has failed as well.
  context_.get<NetworkImageCache>().preCache(
      url_, NetworkImageKind::svg, [view = QPointer<CachedNetworkSVGImage>(this)](bool loaded) {
        // The load may end after the widget is gone, hence the QPointer; a picture that arrived in
        // the meantime wins over the failure.
        if (view && !loaded && !view->renderer_) view->fail();
      });
}

void CachedNetworkSVGImage::takeBytes() {
  const QByteArray* bytes = fileBytes(context_, cacheKey_);
  if (!bytes) return;
  auto picture = std::make_unique<SvgPicture>(*bytes);
  // The bytes are parsed into a local object first, so unreadable ones never replace renderer_.
  if (!picture->isValid()) return fail();
  renderer_ = std::move(picture);
  failed_ = false;
  update();
}

void CachedNetworkSVGImage::fail() {
  failed_ = true;
  update();
}

void CachedNetworkSVGImage::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The whole box the view is given: 30 by 30 unless its owner sizes it to fill another box.
  const QRectF box(rect());
  if (circular_) {
    QPainterPath clip;
    clip.addEllipse(box);
    painter.setClipPath(clip);
  }
  if (renderer_) {
    // Scaled to cover the box, centred.
    QSizeF natural = renderer_->naturalSize();
    // A picture without a size of its own is taken to be as large as the box, which also avoids a
    // division by zero below.
    if (natural.isEmpty()) natural = box.size();
    // The larger ratio covers the box: 60 by 30 in a 30 by 30 box gives max(0.5, 1) = 1, so it is
    // drawn 60 wide and loses 15 on either side.
    const double scale = std::max(box.width() / natural.width(), box.height() / natural.height());
    const QSizeF drawn = natural * scale;
    renderer_->render(&painter,
                      QRectF(box.center() - QPointF(drawn.width() / 2, drawn.height() / 2), drawn));
    return;
  }
  if (failed_) return paintFailedPicture(painter, box, kSize);
  // The progress circle, 20 by 20 in the middle of 30 by 30, in proportion in another box.
  const double unit = std::min(box.width(), box.height()) / kSize;
  // The pen is centred on the arc, so a box of 18 with a stroke of 2 makes the circle 20 across.
  QPen pen(QColor(255, 255, 255, 160), 2 * unit);
  pen.setCapStyle(Qt::RoundCap);
  painter.setPen(pen);
  // Qt counts in sixteenths of a degree, counterclockwise from three o'clock: the arc starts at
  // the top and leaves the upper right quarter open.
  painter.drawArc(QRectF(box.center() - QPointF(9, 9) * unit, QSizeF(18, 18) * unit), 90 * 16,
                  270 * 16);
}

}  // namespace app

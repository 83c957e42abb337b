/*
 * Shows a URL's picture through one of two child views, or none without a URL. setUrl replaces the
 * child and fitPicture sizes it, again on each resize, so at most one view exists at a time.
 */
#include "app/view/widgets/show_image_by_type.h"

#include <QHBoxLayout>

#include "app/view/widgets/cached_network_image.h"
#include "app/view/widgets/cached_network_svg_image.h"

namespace app {

ShowImageByType::ShowImageByType(Context& context, std::optional<QString> url, QWidget* parent)
    : QWidget(parent), context_(context) {
  setObjectName(QStringLiteral("ShowImageByType"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The layout must exist by now, because setUrl adds the new view to it.
  setUrl(std::move(url));
}

void ShowImageByType::setUrl(std::optional<QString> url) {
  if (url == url_ && (svg_ || raster_ || !url)) return;
  url_ = std::move(url);
  delete svg_;
  svg_ = nullptr;
  delete raster_;
  raster_ = nullptr;
  if (url_) {
    // A case-sensitive search of the whole URL: "a.svg?v=2" gets the SVG view, "a.SVG" the raster
    // one.
    if (url_->contains(QLatin1String(".svg"))) {
      svg_ = new CachedNetworkSVGImage(context_, *url_, this);
      svg_->setCircular(true);
      layout()->addWidget(svg_);
    } else {
      raster_ = new CachedNetworkImage(context_, *url_, this);
      raster_->setCircular(true);
      layout()->addWidget(raster_);
    }
  }
  fitPicture();
  // The size hint changes between 0 by 0 and the icon size as a URL goes or comes, so parent
  // layouts must ask again.
  updateGeometry();
}

void ShowImageByType::rebuild() {
  if (svg_) svg_->rebuild();
  if (raster_) raster_->rebuild();
}

void ShowImageByType::resizeEvent(QResizeEvent*) { fitPicture(); }

void ShowImageByType::fitPicture() {
  // Only a size its owner fixed: a free view keeps the pictures' own 30 by 30.
  if (minimumSize() != maximumSize() || size().isEmpty()) return;
  if (svg_) svg_->setFixedSize(size());
  if (raster_) raster_->setFixedSize(size());
}

QSize ShowImageByType::sizeHint() const {
  return url_ ? QSize(CachedNetworkSVGImage::kSize, CachedNetworkSVGImage::kSize) : QSize(0, 0);
}

}  // namespace app

#include "app/view/widgets/svg_picture.h"

#include <QPainter>

#if ORVANTA_HAVE_QT_SVG
#include <QSvgRenderer>
#else
// Never made without Qt SVG; the type only has to be complete for the pointer's deleter.
class QSvgRenderer {};
#endif

namespace app {

SvgPicture::SvgPicture([[maybe_unused]] const QByteArray& bytes) {
#if ORVANTA_HAVE_QT_SVG
  auto renderer = std::make_unique<QSvgRenderer>(bytes);
  if (renderer->isValid()) renderer_ = std::move(renderer);
#endif
}

SvgPicture::~SvgPicture() = default;

bool SvgPicture::isValid() const { return renderer_ != nullptr; }

QSizeF SvgPicture::naturalSize() const {
#if ORVANTA_HAVE_QT_SVG
  if (renderer_) {
    const QSizeF box = renderer_->viewBoxF().size();
    return box.isEmpty() ? QSizeF(renderer_->defaultSize()) : box;
  }
#endif
  return {};
}

void SvgPicture::render([[maybe_unused]] QPainter* painter,
                        [[maybe_unused]] const QRectF& bounds) const {
#if ORVANTA_HAVE_QT_SVG
  if (renderer_) renderer_->render(painter, bounds);
#endif
}

void SvgPicture::render([[maybe_unused]] QPainter* painter) const {
#if ORVANTA_HAVE_QT_SVG
  if (renderer_) renderer_->render(painter);
#endif
}

}  // namespace app

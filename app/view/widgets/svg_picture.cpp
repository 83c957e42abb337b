#include "app/view/widgets/svg_picture.h"

#include <QPaintDevice>
#include <QPainter>
#include <QXmlStreamReader>
#include <algorithm>
#include <cmath>

// nanosvg's one implementation in the program.
#define NANOSVG_IMPLEMENTATION
#define NANOSVGRAST_IMPLEMENTATION
#include <nanosvg/nanosvg.h>
#include <nanosvg/nanosvgrast.h>

namespace app {

namespace {

// A picture's own width or height beyond this is no picture a screen shows.
constexpr double kMaxNaturalSide = 65536;
// How far, in picture sizes, shapes and strokes may reach beyond the picture's own box.
constexpr float kMaxReach = 16;
// Dashes a picture's strokes may be cut into, over all its shapes.
constexpr double kMaxDashes = 100'000;

// Well-formed XML whose root element is <svg>. nanosvg itself reads whatever it is given.
bool isSvgDocument(const QByteArray& bytes) {
  QXmlStreamReader reader(bytes);
  bool root = true;
  while (!reader.atEnd()) {
    if (reader.readNext() == QXmlStreamReader::StartElement && root) {
      if (reader.name() != QLatin1String("svg")) return false;
      root = false;
    }
  }
  return !reader.hasError() && !root;
}

// nanosvg reads a "url(" reference up to its ")", past the end of the value when there is none:
// every one must close within its value.
bool urlsClosed(const QByteArray& bytes) {
  const QByteArrayView ends("\"';<>", 5);
  for (qsizetype at = bytes.indexOf("url("); at >= 0; at = bytes.indexOf("url(", at + 4)) {
    qsizetype i = at + 4;
    while (i < bytes.size() && bytes[i] != ')' && bytes[i] != '\0' && !ends.contains(bytes[i])) ++i;
    if (i == bytes.size() || bytes[i] != ')') return false;
  }
  return true;
}

// The length of a path's control polygon, never shorter than the path.
double pathLength(const NSVGpath& path) {
  double length = 0;
  for (int i = 1; i < path.npts; ++i)
    length += std::hypot(double(path.pts[2 * i]) - path.pts[2 * i - 2],
                         double(path.pts[2 * i + 1]) - path.pts[2 * i - 1]);
  return length;
}

// Within the bounds above: a size, shapes and strokes near it, few enough points and dashes.
bool withinBounds(const NSVGimage& image) {
  const double w = image.width, h = image.height;
  if (!std::isfinite(w) || !std::isfinite(h) || w <= 0 || h <= 0) return false;
  if (w > kMaxNaturalSide || h > kMaxNaturalSide) return false;
  const float reach = kMaxReach * float(std::max(w, h));
  const auto near = [&](float v) { return std::isfinite(v) && v > -reach && v < reach; };
  qsizetype points = 0;
  double dashes = 0;
  for (const NSVGshape* shape = image.shapes; shape; shape = shape->next) {
    if (!std::all_of(shape->bounds, shape->bounds + 4, near)) return false;
    if (!near(shape->strokeWidth)) return false;
    float dashLength = 0;
    for (int i = 0; i < shape->strokeDashCount; ++i) dashLength += shape->strokeDashArray[i];
    for (const NSVGpath* path = shape->paths; path; path = path->next) {
      points += path->npts;
      if (points > SvgPicture::kMaxPoints) return false;
      if (shape->strokeDashCount > 0) dashes += pathLength(*path) / dashLength;
    }
    if (shape->strokeDashCount > 0 && !(dashes * shape->strokeDashCount <= kMaxDashes))
      return false;
  }
  return true;
}

}  // namespace

void SvgPicture::ImageDeleter::operator()(NSVGimage* image) const { nsvgDelete(image); }

SvgPicture::SvgPicture(const QByteArray& bytes) {
  if (bytes.isEmpty() || bytes.size() > kMaxBytes || !isSvgDocument(bytes) || !urlsClosed(bytes))
    return;
  // nanosvg reads a text it may write into, up to its first NUL.
  QByteArray text(bytes.constData(), bytes.size());
  std::unique_ptr<NSVGimage, ImageDeleter> image(nsvgParse(text.data(), "px", 96.0f));
  if (image && withinBounds(*image)) image_ = std::move(image);
}

SvgPicture::~SvgPicture() = default;

bool SvgPicture::isValid() const { return image_ != nullptr; }

QSizeF SvgPicture::naturalSize() const {
  return image_ ? QSizeF(image_->width, image_->height) : QSizeF();
}

QImage SvgPicture::image(const QSizeF& size, qreal devicePixelRatio) const {
  if (!image_ || !(size.width() > 0) || !(size.height() > 0) || !(devicePixelRatio > 0)) return {};
  QSizeF device = size * devicePixelRatio;
  const double largest = std::max(device.width(), device.height());
  if (!(largest <= kMaxSide)) device *= kMaxSide / largest;
  const int width = std::max(1, int(std::lround(device.width())));
  const int height = std::max(1, int(std::lround(device.height())));
  // The scale that fits the picture's own box into width x height, centred.
  const float fit = std::min(width / image_->width, height / image_->height);
  QImage rgba(width, height, QImage::Format_RGBA8888);
  NSVGrasterizer* rasterizer = nsvgCreateRasterizer();
  if (!rasterizer) return {};
  nsvgRasterize(rasterizer, image_.get(), (width - image_->width * fit) / 2,
                (height - image_->height * fit) / 2, fit, rgba.bits(), width, height,
                int(rgba.bytesPerLine()));
  nsvgDeleteRasterizer(rasterizer);
  QImage drawn = rgba.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  drawn.setDevicePixelRatio(width / size.width());
  return drawn;
}

void SvgPicture::render(QPainter* painter, const QRectF& bounds) const {
  if (!image_ || !painter || bounds.isEmpty()) return;
  // Device pixels per logical one: the painter's whole transform holds the device's pixel
  // ratio as well as any scaling of the painter's own.
  const QTransform& transform = painter->combinedTransform();
  const qreal scale = std::max(std::hypot(transform.m11(), transform.m12()),
                               std::hypot(transform.m21(), transform.m22()));
  const QPaintDevice* device = painter->device();
  const qreal ratio = scale > 0 ? scale : (device ? device->devicePixelRatioF() : 1.0);
  if (drawn_.isNull() || drawn_.deviceIndependentSize() != bounds.size() ||
      drawn_.devicePixelRatio() != ratio)
    drawn_ = image(bounds.size(), ratio);
  if (drawn_.isNull()) return;
  painter->save();
  painter->setRenderHint(QPainter::SmoothPixmapTransform);
  painter->drawImage(bounds, drawn_);
  painter->restore();
}

}  // namespace app

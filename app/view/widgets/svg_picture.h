#pragma once

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QSize>
#include <memory>

class QPainter;
struct NSVGimage;

namespace app {

// An SVG picture read from its bytes and drawn by nanosvg, on every platform alike. The bytes
// often come from a server: a picture over kMaxBytes, one that is not well-formed XML with an
// <svg> root, one without a size, or one whose shapes reach far outside it or hold more points
// than kMaxPoints is refused (never valid, and draws nothing).
class SvgPicture {
 public:
  static constexpr qsizetype kMaxBytes = 1024 * 1024;
  static constexpr qsizetype kMaxPoints = 200'000;
  // The largest side, in device pixels, of a drawn picture; larger requests are drawn at it.
  static constexpr int kMaxSide = 2048;

  explicit SvgPicture(const QByteArray& bytes);
  ~SvgPicture();
  SvgPicture(const SvgPicture&) = delete;
  SvgPicture& operator=(const SvgPicture&) = delete;

  bool isValid() const;
  // The picture's own size in pixels (its width and height, else its view box); empty when it
  // is not valid.
  QSizeF naturalSize() const;
  // The picture fitted into `size` logical pixels (proportions kept, centred) at the device
  // pixel ratio given: an image of size * ratio pixels carrying that ratio. Null when the
  // picture is not valid or the size is empty.
  QImage image(const QSizeF& size, qreal devicePixelRatio) const;
  // Draws image() into `bounds` at the painter's device pixel ratio and scale.
  void render(QPainter* painter, const QRectF& bounds) const;

 private:
  struct ImageDeleter {
    void operator()(NSVGimage* image) const;
  };
  std::unique_ptr<NSVGimage, ImageDeleter> image_;
  // The last image drawn, reused while the same size is asked for.
  mutable QImage drawn_;
};

}  // namespace app

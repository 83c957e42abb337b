#pragma once

#include <QByteArray>
#include <QRectF>
#include <QSize>
#include <memory>

class QPainter;
class QSvgRenderer;

namespace app {

// An SVG picture read from its bytes. Where the build has no Qt SVG (the Windows build) no
// picture is ever valid, so each place that shows one shows its stand-in for a picture that
// failed to load.
class SvgPicture {
 public:
  explicit SvgPicture(const QByteArray& bytes);
  ~SvgPicture();
  SvgPicture(const SvgPicture&) = delete;
  SvgPicture& operator=(const SvgPicture&) = delete;

  bool isValid() const;
  // The picture's own size: its view box, else its default size; empty when it has neither.
  QSizeF naturalSize() const;
  void render(QPainter* painter, const QRectF& bounds) const;
  // Without bounds: the whole paint device.
  void render(QPainter* painter) const;

 private:
  std::unique_ptr<QSvgRenderer> renderer_;
};

}  // namespace app

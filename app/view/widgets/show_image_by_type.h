#pragma once

#include <QString>
#include <QWidget>
#include <optional>

namespace app {

class Context;
class CachedNetworkSVGImage;
class CachedNetworkImage;

// The round icon of a server, country or protocol: nothing without a URL, the SVG view for a
// URL that contains ".svg", the raster view otherwise; both clipped to a circle.
class ShowImageByType : public QWidget {
  Q_OBJECT
 public:
  ShowImageByType(Context& context, std::optional<QString> url, QWidget* parent = nullptr);

  // A new URL makes a new picture view; the same URL keeps the view (and its state).
  void setUrl(std::optional<QString> url);
  const std::optional<QString>& url() const { return url_; }
  void rebuild();

  CachedNetworkSVGImage* svgView() const { return svg_; }
  CachedNetworkImage* rasterView() const { return raster_; }

  QSize sizeHint() const override;

 protected:
  // A view whose owner fixes its size to another box than 30 by 30 has its picture (or
  // progress circle) fill that box.
  void resizeEvent(QResizeEvent* event) override;

 private:
  void fitPicture();

  Context& context_;
  std::optional<QString> url_;
  CachedNetworkSVGImage* svg_ = nullptr;
  CachedNetworkImage* raster_ = nullptr;
};

}  // namespace app

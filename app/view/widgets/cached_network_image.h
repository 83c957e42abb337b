#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

namespace app {

class Context;

// A 30 by 30 raster picture from a URL through the picture cache, shown as soon as it is
// there (no fade), clipped to a circle when asked; nothing while it loads, and the still
// placeholder of a failed network picture once the load has failed or the bytes are no picture
// it can read.
class CachedNetworkImage : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kSize = 30;
  enum class State { loading, shown, failed };

  CachedNetworkImage(Context& context, QString url, QWidget* parent = nullptr);

  const QString& url() const { return url_; }
  bool hasPicture() const { return !image_.isNull(); }
  State state() const;
  void setCircular(bool circular);
  void rebuild();

  QSize sizeHint() const override { return {kSize, kSize}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void takeBytes();
  void fail();

  Context& context_;
  QString url_;
  QString cacheKey_;
  bool circular_ = false;
  bool failed_ = false;
  QImage image_;
};

}  // namespace app

#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QWidget>
#include <memory>

namespace app {

class Context;
class SvgPicture;

// A 30 by 30 SVG picture from a URL, bound to that URL for its life. Shows a small progress
// circle while the bytes are loading, and a still placeholder once the load has failed or the
// bytes are no picture it can draw; each rebuild without a picture tries the load again (which
// the cache refuses for a while after a failure).
class CachedNetworkSVGImage : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kSize = 30;
  enum class State { loading, shown, failed };

  CachedNetworkSVGImage(Context& context, QString url, QWidget* parent = nullptr);
  ~CachedNetworkSVGImage() override;

  // Starts the load of the URL's picture into the cache (also what a dashboard read asks for).
  static void preCache(Context& context, const QString& url);
  // The process-wide bytes of the loaded SVG pictures, by key.
  static const QByteArray* fileBytes(Context& context, const QString& key);

  const QString& url() const { return url_; }
  const QString& cacheKey() const { return cacheKey_; }
  bool hasPicture() const { return renderer_ != nullptr; }
  State state() const;
  void setCircular(bool circular);
  // What a rebuild of the screen does: show the picture, or load it again.
  void rebuild();

  QSize sizeHint() const override { return {kSize, kSize}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void loadImage();
  void takeBytes();
  void fail();

  Context& context_;
  QString url_;
  QString cacheKey_;
  bool circular_ = false;
  bool failed_ = false;
  std::unique_ptr<SvgPicture> renderer_;
};

}  // namespace app

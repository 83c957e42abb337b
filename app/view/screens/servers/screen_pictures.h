#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <optional>

class QPainter;
class QVariantAnimation;

namespace app {

class Context;

// The pictures these screens name by asset path ("assets/images/ic_ping.svg", ...), drawn as
// vector glyphs; the path stays on the widget as its "picture" property. A tint, when given,
// colours the whole glyph.
class GlyphPicture : public QWidget {
 public:
  GlyphPicture(const QString& asset, QSize size, QWidget* parent = nullptr);

  void setAsset(const QString& asset);
  const QString& asset() const { return asset_; }
  void setTint(std::optional<QColor> tint);
  // Drawn blended with a grey in colour mode (the provider rows that are not chosen).
  void setGreyed(bool greyed);
  bool greyed() const { return greyed_; }

  // Paints the glyph of `asset` into `box`.
  static void paintAsset(QPainter& p, const QString& asset, const QRectF& box,
                         std::optional<QColor> tint);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString asset_;
  std::optional<QColor> tint_;
  bool greyed_ = false;
};

// A turning progress arc of the given side; it turns only while shown.
class SpinnerView : public QWidget {
 public:
  SpinnerView(int side, QColor color, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;
  void showEvent(QShowEvent*) override;
  void hideEvent(QHideEvent*) override;

 private:
  QColor color_;
  QVariantAnimation* turn_;
};

// Lays its items out from the start edge, wrapping onto further lines (tag chips, tiles).
class FlowBox : public QWidget {
 public:
  explicit FlowBox(int spacing, QWidget* parent = nullptr);
  void addItem(QWidget* item);
  void clearItems();
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return {0, heightForWidth(width())}; }

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  int place(int width, bool apply) const;
  int spacing_;
  QList<QWidget*> items_;
};

// The text of a key in the current language.
QString trKey(Context& context, const char* key);
QString trKey(Context& context, const std::string& key);

}  // namespace app

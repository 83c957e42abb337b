#pragma once

#include <QColor>
#include <QImage>
#include <QMargins>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/logic/controllers/account_controller.h"

class QVariantAnimation;

namespace app {

class Context;

// The refresh icon that spins clockwise, one turn every 2000 ms, while `isRotating` (and shown).
// When clickable a press refreshes the dashboard (forced, servers too, reconnecting, with toasts,
// without navigation); `isBoxed` puts it in a 35 by 50 rounded box.
class RefreshRotatableIcon : public QWidget {
  Q_OBJECT
 public:
  struct Options {
    bool isRotating = false;
    std::optional<QColor> color;      // none: the palette's text colour
    std::optional<QMargins> padding;  // none: 5 w left and right
    bool isClickable = true;
    bool isBoxed = false;
  };
  static constexpr int kPeriodMs = 2000;

  RefreshRotatableIcon(Context& context, Options options, QWidget* parent = nullptr);

  void setRotating(bool rotating);
  bool isRotating() const { return options_.isRotating; }
  // The current turn of the icon in degrees (0 when still).
  double angle() const;
  // What a press does; by default AccountController.fetchData as above.
  void setOnRefresh(std::function<void()> onRefresh) { onRefresh_ = std::move(onRefresh); }
  // The rectangle of the icon's base (box or icon) inside the widget.
  QRect baseRect() const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  // The turn runs only while rotating and shown.
  void syncTurning(bool shown);
  QSize baseSize() const;
  // The tinted icon, drawn once per size and colour (it is painted at every turn).
  const QImage& tintedIcon(int side) const;

  Context& context_;
  Options options_;
  QMargins padding_;
  QVariantAnimation* controller_ = nullptr;
  std::function<void()> onRefresh_;
  bool pressed_ = false;
  mutable QImage icon_;
  mutable QColor iconColor_;
};

}  // namespace app

#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <functional>

class QLabel;
class QVBoxLayout;

namespace app {

class Context;
class SquareCheckBox;

// Blurs an image with a Gaussian of the given sigma in both directions.
QImage gaussianBlur(const QImage& source, double sigma);

// A modal bottom sheet over the whole window: what lies behind is shown blurred (sigma 1.5), a
// tap outside the panel closes the sheet, and the panel sits at the bottom, full width, white,
// top corners rounded 15, inset 30 w sideways and 5 h vertically, starting with the handle bar.
class BlurredSheet : public QWidget {
  Q_OBJECT

 public:
  // Opens over the window of `anchor` with the panel `height` high (scaled already).
  BlurredSheet(Context& context, QWidget& anchor, int height);

  // The panel's column, below the handle bar.
  QVBoxLayout* content() const { return content_; }
  QWidget* panel() const { return panel_; }
  // Hides the sheet and deletes it later; the sheet's "back". Safe to call twice.
  void dismiss();
  bool isDismissed() const { return dismissed_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Context& context_;
  QImage blurred_;
  QWidget* panel_;
  QVBoxLayout* content_;
  int height_;
  bool dismissed_ = false;
};

// A row of a sheet: the label at the start and a checkbox with a white tick at the end. A tap on
// the row and a change of the checkbox both run the action.
class CheckListTile : public QWidget {
  Q_OBJECT

 public:
  CheckListTile(Context& context, const QString& label, std::function<void()> action,
                bool ticked, QWidget* parent = nullptr);
  bool ticked() const;
  QString label() const;

 protected:
  void mouseReleaseEvent(QMouseEvent*) override;

 private:
  std::function<void()> action_;
  SquareCheckBox* box_;
  QLabel* label_;
};

}  // namespace app

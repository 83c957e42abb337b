#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

#include "app/view/widgets/modal_route.h"

class QLabel;
class QVBoxLayout;

namespace app {

class Context;
class SquareCheckBox;

// The panel of a modal bottom sheet on the root's overlay host: what lies behind is shown
// blurred (sigma 1.5) under a transparent barrier, a tap outside the panel closes the sheet, and
// the panel sits at the bottom, full width, white, top corners rounded 15, inset 30 w sideways
// and 5 h vertically, starting with the handle bar. Without an overlay host (no root view)
// nothing opens.
class BlurredSheet : public QWidget {
  Q_OBJECT

 public:
  // Opens on the overlay host of `anchor`'s root with the panel `height` high (scaled already).
  BlurredSheet(Context& context, QWidget& anchor, int height);

  // The panel's column, below the handle bar.
  QVBoxLayout* content() const { return content_; }
  QWidget* panel() { return this; }
  // The route that shows the sheet; null once it has gone.
  ModalRoute* route() const { return route_; }
  // Closes the sheet (its route); the sheet's "back". Safe to call twice.
  void dismiss();
  bool isDismissed() const;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QVBoxLayout* content_;
  QPointer<ModalRoute> route_;
};

// A row of a sheet: the label at the start and a checkbox with a white tick at the end. A tap on
// the row and a change of the checkbox both run the action.
class CheckListTile : public QWidget {
  Q_OBJECT

 public:
  CheckListTile(Context& context, const QString& label, std::function<void()> action, bool ticked,
                QWidget* parent = nullptr);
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

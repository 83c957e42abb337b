#pragma once

#include <QLabel>
#include <QWidget>

#include "app/view/widgets/card_surface.h"

namespace app {

class Context;
class GlyphPicture;
class SpinnerView;

// The public address seen through the tunnel, with its own retry where the lookup can be
// started again; elsewhere a tap falls through to the card.
class IpValue : public QWidget {
 public:
  IpValue(Context& context, QWidget* parent = nullptr);
  void refresh();
  bool tappable() const { return tappable_; }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void elide();

  Context& context_;
  SpinnerView* bigSpinner_;
  QLabel* dots_;
  GlyphPicture* retryIcon_;
  QLabel* retryText_;
  QLabel* address_;
  SpinnerView* smallSpinner_;
  GlyphPicture* refreshIcon_;
  QString fullAddress_;
  bool tappable_ = false;
};

// The delay line: a spinner while measuring, retry after a failure, the idle mark, or the delay
// in its band colour.
class PingLine : public QWidget {
 public:
  PingLine(Context& context, QWidget* parent = nullptr);
  void setPing(int ping);

 private:
  Context& context_;
  SpinnerView* spinner_;
  GlyphPicture* icon_;
  QWidget* dot_;
  QLabel* text_;
};

// The card of the connection's address and delay; a tap measures the delay again.
class ConnectionInfoWidget : public CardSurface {
 public:
  ConnectionInfoWidget(Context& context, QWidget* parent = nullptr);
  void refresh();

 private:
  Context& context_;
  IpValue* ip_;
  PingLine* ping_;
};

}  // namespace app

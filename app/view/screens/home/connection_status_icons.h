#pragma once

#include <QWidget>

namespace app {

class Context;
class GlyphPicture;

// The three indicators at the left edge while connected: GPS spoofing, split tunnelling and VPN
// sharing, each bright with its gradient when on and dim when off. Reads the settings store at
// each refresh.
class ConnectionStatusIcons : public QWidget {
 public:
  explicit ConnectionStatusIcons(Context& context, QWidget* parent = nullptr);
  void refresh();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Context& context_;
  GlyphPicture* gps_;
  GlyphPicture* split_;
  GlyphPicture* share_;
};

}  // namespace app

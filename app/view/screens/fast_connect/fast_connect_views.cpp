#include "app/view/screens/fast_connect/fast_connect_views.h"

#include <QAbstractButton>
#include <QPainter>

#include "app/view/screens/servers/screen_pictures.h"

namespace app {

namespace {

class RoundButton : public QAbstractButton {
 public:
  RoundButton(QString glyph, QWidget* parent) : QAbstractButton(parent), glyph_(std::move(glyph)) {
    setCursor(Qt::PointingHandCursor);
    setFixedSize(96, 96);
  }
  bool enabledLook = true;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(4, 4, -4, -4);
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, enabledLook ? QColor(0x3C, 0xA5, 0x5C) : QColor(0x6A, 0x6A, 0x6A));
    g.setColorAt(1, enabledLook ? QColor(0x70, 0xAC, 0x33) : QColor(0x4A, 0x4A, 0x4A));
    p.setPen(QPen(QColor(255, 255, 255, enabledLook ? 160 : 60), 3));
    p.setBrush(g);
    p.drawEllipse(r);
    GlyphPicture::paintAsset(p, glyph_, r.adjusted(r.width() * 0.28, r.height() * 0.28,
                                                   -r.width() * 0.28, -r.height() * 0.28),
                             enabledLook ? std::optional<QColor>(Qt::white)
                                         : std::optional<QColor>(QColor(0xB0, 0xB0, 0xB0)));
  }

 private:
  QString glyph_;
};

}  // namespace

QWidget* makeBoltButton(Context&, std::function<void()> onTap, QWidget* parent) {
  auto* button = new RoundButton(QStringLiteral("assets/images/ic_flash.png"), parent);
  button->setObjectName(QStringLiteral("boltButton"));
  QObject::connect(button, &QAbstractButton::clicked, button, std::move(onTap));
  return button;
}

void setBoltEnabledLook(QWidget* bolt, bool enabled) {
  if (auto* button = dynamic_cast<RoundButton*>(bolt)) {
    button->enabledLook = enabled;
    button->setProperty("enabledLook", enabled);
    button->update();
  }
}

QWidget* makeConnectingButton(Context&, std::function<void()> onTap, QWidget* parent) {
  auto* button = new RoundButton(QStringLiteral("assets/images/ic_refresh.svg"), parent);
  button->setObjectName(QStringLiteral("connectingButton"));
  QObject::connect(button, &QAbstractButton::clicked, button, std::move(onTap));
  return button;
}

}  // namespace app

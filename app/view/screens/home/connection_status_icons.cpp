/*
 * Shows three indicators in a column on a rounded card and paints that card itself. The
 * constructor builds them through one helper, stores their pointers and ends with a refresh, so
 * they have colours and tips before they are first shown. A refresh reads the settings store and
 * the translations and recolours the existing indicators; none is created or removed. Nothing here
 * watches the store, so the owner must call refresh after a setting changes.
 */
#include "app/view/screens/home/connection_status_icons.h"

#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QVBoxLayout>
#include <cmath>

#include "app/core/context.h"
#include "app/data/storage/shared_store.h"
#include "app/view/l10n/translations.h"
#include "app/view/theme/app_fonts.h"
#include "app/view/theme/screen_util.h"
#include "app/view/widgets/glyph_picture.h"
#include "app/view/widgets/kit_style.h"

namespace app {

namespace {

constexpr Argb kInactive = 0x3DFFFFFF;

// One indicator; a tap shows its label above it, as resting the pointer on it does.
class StatusIcon : public GlyphPicture {
 public:
  // The side is rounded up, so a fractional scaled size gets a whole pixel more rather than a
  // clipped edge: 20.4 gives 21.
  StatusIcon(const QString& asset, double side, QWidget* parent)
      : GlyphPicture(asset,
                     QSize(static_cast<int>(std::ceil(side)), static_cast<int>(std::ceil(side))),
                     parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents, false);  // it answers a tap and shows a tip
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    // A press that is dragged off the indicator and released outside shows nothing.
    if (!rect().contains(event->position().toPoint())) return;
    QToolTip::showText(mapToGlobal(QPoint(width() / 2, 0)), toolTip(), this);
  }
};

}  // namespace

ConnectionStatusIcons::ConnectionStatusIcons(Context& context, QWidget* parent)
    : QWidget(parent), context_(context) {
  setObjectName(QStringLiteral("ConnectionStatusIcons"));
  auto& su = kit::units(context);
  auto* column = new QVBoxLayout(this);
  const int side = static_cast<int>(std::lround(su.w(10)));
  const int topBottom = static_cast<int>(std::lround(su.w(12)));
  column->setContentsMargins(side, topBottom, side, topBottom);
  column->setSpacing(static_cast<int>(std::lround(su.h(20))));
  auto make = [&](const char* asset, const char* name) {
    auto* view = new StatusIcon(QString::fromLatin1(asset), su.sp(20), this);
    view->setObjectName(QString::fromLatin1(name));
    column->addWidget(view);
    return view;
  };
  gps_ = make("assets/images/location_pin.svg", "gpsSpoofingIcon");
  split_ = make("assets/images/alt_route.svg", "splitTunnelingIcon");
  share_ = make("assets/images/tethering.svg", "shareVpnIcon");
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  refresh();
}

void ConnectionStatusIcons::refresh() {
  const auto& store = context_.get<SharedStore>();
  const auto& tr = context_.get<Translations>();
  const auto schema = kit::colors(context_);
  // An inactive indicator gets a one-colour list in place of its gradient. The state is also kept
  // in the "active" property, so it can be read from the widget without asking the store.
  auto show = [&](GlyphPicture* view, bool active, const AppColorsSchema::Gradient& gradient,
                  const char* label) {
    view->setColors(active ? gradient : std::vector<Argb>{kInactive});
    view->setProperty("active", active);
    view->setToolTip(
        QString::fromStdString(tr.tr(label) + " \u2014 " + tr.tr(active ? "active" : "inActive")));
  };
  show(gps_, store.isGpsSpoofingOn(), schema.blueGradient, "gpsSpoofing");
  show(split_, store.getSplitTunnelMode() != 0, schema.orangeGradient, "splitTunneling");
  show(share_, store.getShareVPN() == "1", schema.greenGradient, "shareVpn");
}

void ConnectionStatusIcons::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The zero radii leave two corners square and round the other two.
  const double r = kit::units(context_).r(10);
  p.fillPath(kit::roundedRect(QRectF(rect()), 0, r, r, 0),
             kit::color(kit::colors(context_).cardColor));
}

}  // namespace app

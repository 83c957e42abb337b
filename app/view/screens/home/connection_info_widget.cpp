/*
 * Shows the public address and the ping of the connected server on one card.
 * ConnectionInfoWidget::refresh() passes the controllers' state on to IpValue and PingLine, which
 * pick the children to show for it. The card and the address share the taps: IpValue keeps those
 * it can use to fetch the address again, and lets the others through to the card, which pings the
 * server. Both requests run detached, and their results appear with a later refresh().
 */
#include "app/view/screens/home/connection_info_widget.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <cmath>

#include "app/core/context.h"
#include "app/core/utils/detached_task.h"
#include "app/core/utils/number_text.h"
#include "app/logic/controllers/connected_info_controller.h"
#include "app/logic/controllers/connection_controller.h"
#include "app/view/l10n/translations.h"
#include "app/view/screens/home/home_logic.h"
#include "app/view/theme/app_fonts.h"
#include "app/view/theme/pixels.h"
#include "app/view/theme/screen_util.h"
#include "app/view/widgets/glyph_picture.h"
#include "app/view/widgets/kit_style.h"
#include "app/view/widgets/spinner_view.h"

namespace app {

namespace {

constexpr Argb kDim = 0x8AFFFFFF;
const QString kRefreshPicture = QStringLiteral("assets/images/ping_refresh.svg");
const QString kSpeedPicture = QStringLiteral("assets/images/speed.svg");

// The square box of a picture `side` pixels wide, rounded up.
QSize squareOf(double side) {
  // A side of 17.5 gives an 18 pixel box, so the picture is never cut at its edge.
  const int pixels = static_cast<int>(std::ceil(side));
  return {pixels, pixels};
}

QLabel* label(QWidget* parent, const char* name, const QFont& font, Argb color) {
  auto* l = new QLabel(parent);
  l->setObjectName(QString::fromLatin1(name));
  l->setFont(font);
  QPalette palette = l->palette();
  palette.setColor(QPalette::WindowText, kit::color(color));
  l->setPalette(palette);
  return l;
}

// A spinner's side for a size in scaled units: whole pixels, rounded up.
int side(double size) { return static_cast<int>(std::ceil(size)); }

}  // namespace

// Creates every child for every state in one row; refresh() then shows the few that fit, and
// hidden ones take no room in the layout.
IpValue::IpValue(Context& context, QWidget* parent) : QWidget(parent), context_(context) {
  setObjectName(QStringLiteral("ipValue"));
  auto& su = kit::units(context);
  const auto& family = kit::fonts(context).families().appFont;
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(nearestPixels(su.w(4)));
  bigSpinner_ = new SpinnerView(side(su.w(16)), QColor::fromRgba(0xFFFFFFFF), this);
  dots_ = label(this, "ipDots", kit::font(family, su.sp(14), 900), 0xFFFFFFFF);
  dots_->setText(QStringLiteral("\u2026"));
  retryIcon_ = new GlyphPicture(kRefreshPicture, squareOf(su.sp(16)), this);
  retryText_ = label(this, "ipRetry", kit::font(family, su.sp(10), 900), 0xFFFFFFFF);
  address_ = label(this, "ipAddress", kit::font(family, su.sp(14), 900), 0xFFFFFFFF);
  address_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // Keeps the address in its written order when the app runs in a right-to-left language.
  address_->setLayoutDirection(Qt::LeftToRight);
  smallSpinner_ = new SpinnerView(side(su.w(12)), QColor::fromRgba(kDim), this);
  refreshIcon_ = new GlyphPicture(kRefreshPicture, squareOf(su.sp(14)), this);
  refreshIcon_->setColors({kDim});
  for (QWidget* w : std::initializer_list<QWidget*>{bigSpinner_, dots_, retryIcon_, retryText_,
                                                    address_, smallSpinner_, refreshIcon_})
    row->addWidget(w);
  row->addStretch(0);
  refresh();
}

// The address, the running fetch and the connection decide between five displays. A known address
// stands beside the small spinner while fetching and beside the refresh icon otherwise. Without
// one, a fetch shows the big spinner, an idle connected state offers a retry, and an idle
// unconnected state shows the dots.
void IpValue::refresh() {
  const auto& ip = context_.get<ConnectedInfoController>().publicIp();
  const bool running = context_.get<ConnectedInfoController>().isFetchingPublicIp();
  const bool up = context_.get<ConnectionController>().vpnStatus() == ReqStatus::SUCCESS;
  bigSpinner_->setVisible(!ip && running);
  dots_->setVisible(!ip && !running && !up);
  retryIcon_->setVisible(!ip && !running && up);
  retryText_->setVisible(!ip && !running && up);
  retryText_->setText(QString::fromStdString(context_.get<Translations>().tr("retry")));
  address_->setVisible(ip.has_value());
  smallSpinner_->setVisible(ip && running);
  refreshIcon_->setVisible(ip && !running);
  fullAddress_ = ip ? QString::fromStdString(*ip) : QString();
  // Needs fullAddress_ and the address label's visibility, both set just above.
  elide();
  // A tap does nothing new during a fetch, and with neither an address nor a connection there is
  // nothing to retry. A known address can be fetched again even while the VPN is down.
  tappable_ = !running && (ip || up);
  setCursor(tappable_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void IpValue::elide() {
  // A widget that is not yet on screen reports its label as invisible, so the stored address is
  // checked too; otherwise the first text would be skipped.
  if (!address_->isVisible() && fullAddress_.isEmpty()) return;
  // Room for the address beside the spinner or the refresh icon.
  const int room = std::max(20, width() - nearestPixels(kit::units(context_).w(22)));
  // Always cuts from the full address, not from the label's text, so a widened widget gets the
  // lost characters back. At a width of 200 with 22 reserved the room is 178; a very narrow widget
  // still gets 20.
  address_->setText(address_->fontMetrics().elidedText(fullAddress_, Qt::ElideRight, room));
  address_->setToolTip(fullAddress_);
  address_->setMaximumWidth(room);
}

void IpValue::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The room depends on the width, so the cut has to be made again after each resize.
  elide();
}

void IpValue::mousePressEvent(QMouseEvent* event) {
  // An ignored press travels on to the card, which can then treat it as its own tap. Otherwise the
  // event stays accepted and ends here.
  if (!tappable_) event->ignore();
}

void IpValue::mouseReleaseEvent(QMouseEvent* event) {
  if (!tappable_) {
    // The release must go the same way as the press, so both handlers test the same flag.
    event->ignore();
    return;
  }
  if (rect().contains(event->position().toPoint()))
    startDetached(context_.get<ConnectedInfoController>().fetchPublicIp());
}

PingLine::PingLine(Context& context, QWidget* parent) : QWidget(parent), context_(context) {
  setObjectName(QStringLiteral("pingLine"));
  // Taps on this line fall through to the card, whose action is the ping itself.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  auto& su = kit::units(context);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  spinner_ = new SpinnerView(side(su.w(12)), QColor::fromRgba(kDim), this);
  icon_ = new GlyphPicture(kSpeedPicture, squareOf(su.sp(14)), this);
  icon_->setColors({kDim});
  dot_ = new QWidget(this);
  dot_->setObjectName(QStringLiteral("pingDot"));
  dot_->setFixedSize(nearestPixels(su.w(8)), nearestPixels(su.w(8)));
  text_ = label(this, "pingText", kit::font(kit::fonts(context).families().appFont, su.sp(10), 900),
                kDim);
  text_->setLayoutDirection(Qt::LeftToRight);
  row->addWidget(spinner_);
  row->addWidget(icon_);
  row->addWidget(dot_);
  row->addSpacing(0);
  row->addWidget(text_);
  row->addStretch(1);
}

// Turns the number into one of four displays and sets every child for it, so nothing is left over
// from the display before. The number itself is shown only for the value kind.
void PingLine::setPing(int ping) {
  auto& su = kit::units(context_);
  const auto& tr = context_.get<Translations>();
  const auto& family = kit::fonts(context_).families().appFont;
  const PingLineKind kind = pingLineKind(ping);
  // The cast relies on the constructor having installed a QHBoxLayout.
  auto* row = static_cast<QHBoxLayout*>(layout());
  spinner_->setVisible(kind == PingLineKind::measuring);
  icon_->setVisible(kind == PingLineKind::retry || kind == PingLineKind::idle);
  icon_->setAsset(kind == PingLineKind::retry ? kRefreshPicture : kSpeedPicture);
  dot_->setVisible(kind == PingLineKind::value);
  // 6 w after the spinner and the dot, 4 w after an icon.
  row->setSpacing(
      nearestPixels(su.w(kind == PingLineKind::measuring || kind == PingLineKind::value ? 6 : 4)));
  Argb color = kDim;
  QString text;
  QFont font = kit::font(family, su.sp(10), 900);
  switch (kind) {
    case PingLineKind::measuring:
    // Measuring and idle share the same caption and differ only in the spinner or speed picture in
    // front of it.
    case PingLineKind::idle:
      text = tr.upper(tr.qtr("ping"));
      break;
    case PingLineKind::retry:
      text = QString::fromStdString(tr.tr("retry"));
      break;
    case PingLineKind::value:
      // The band colour goes to both the dot and the text; every other kind keeps the dim colour.
      color = delayBandColor(ping);
      text = tr.qtr("pingMs", {localNumber(std::to_string(ping), tr.language())});
      font = kit::font(family, su.sp(14), 900);
      break;
  }
  // Half the width as corner radius makes the square a disc: 8 pixels wide gives a radius of 4.
  dot_->setStyleSheet(QStringLiteral("background:%1;border-radius:%2px;")
                          .arg(kit::color(color).name(QColor::HexArgb))
                          .arg(dot_->width() / 2));
  text_->setFont(font);
  QPalette palette = text_->palette();
  palette.setColor(QPalette::WindowText, kit::color(color));
  text_->setPalette(palette);
  text_->setText(text);
  setProperty("bandColor", static_cast<qulonglong>(color));
}

ConnectionInfoWidget::ConnectionInfoWidget(Context& context, QWidget* parent)
    : CardSurface(context, true, parent), context_(context) {
  setObjectName(QStringLiteral("ConnectionInfoWidget"));
  setOnTap(
      [this] { startDetached(context_.get<ConnectedInfoController>().pingConnectedServer()); });
  setCursor(Qt::PointingHandCursor);
  auto& su = kit::units(context);
  setFixedHeight(nearestPixels(su.w(80)));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(nearestPixels(su.w(12)), nearestPixels(su.w(8)),
                             nearestPixels(su.w(12)), nearestPixels(su.w(8)));
  column->setSpacing(0);
  auto* title =
      label(this, "yourIpLabel", kit::font(kit::fonts(context).families().appFont, su.sp(10), 900),
            kit::colors(context).labelColor);
  title->setText(QString::fromStdString(context.get<Translations>().tr("yourIp")));
  // The caption lets the mouse through, so a tap on it reaches the card.
  title->setAttribute(Qt::WA_TransparentForMouseEvents);
  ip_ = new IpValue(context, this);
  ping_ = new PingLine(context, this);
  column->addWidget(title);
  column->addSpacing(nearestPixels(su.h(2)));
  column->addWidget(ip_);
  column->addStretch(1);
  column->addWidget(ping_);
  // PingLine's constructor sets neither text nor visibility, so this call gives it its first
  // state.
  refresh();
}

void ConnectionInfoWidget::refresh() {
  ip_->refresh();
  ping_->setPing(context_.get<ConnectedInfoController>().connectedServerPing());
}

}  // namespace app

/*
 * Draws the scanner page's round buttons and builds and places the page itself. The constructor
 * puts the camera area, the caption and the button row straight on one page widget, without a
 * layout, and hands that page to the scaffold as its body. An event filter on the page reports
 * each resize to place(), which sets the geometry of the three parts. The close button and the
 * Escape key share one way out: they look up the Navigator when used and ask it to go back.
 */
#include "app/view/screens/sign_in/scanner_screen.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "app/core/context.h"
#include "app/logic/ui/ui_services.h"
#include "app/view/l10n/translations.h"
#include "app/view/screens/sign_in/entry_views.h"
#include "app/view/theme/app_fonts.h"
#include "app/view/theme/screen_util.h"
#include "app/view/widgets/app_scaffold.h"
#include "app/view/widgets/app_text.h"
#include "app/view/widgets/kit_style.h"

namespace app {

namespace {

// The top byte is the alpha, which fromRgba() keeps: FF makes the disc opaque.
constexpr QRgb kButtonFill = 0xFF838488;

}  // namespace

ScannerRoundButton::ScannerRoundButton(Icon icon, int side, QWidget* parent)
    : QAbstractButton(parent), icon_(icon) {
  setFixedSize(side, side);
  setCursor(Qt::PointingHandCursor);
}

void ScannerRoundButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor::fromRgba(kButtonFill));
  p.drawEllipse(QRectF(rect()));
  // From here on the icon is drawn on a 24-unit grid scaled to the button. With a side of 30 a
  // unit is 1.25 px, so the cross runs from 10 to 20 px and its 1.8 pen is 2.25 px thick. The disc
  // comes before the scaling because rect() is in pixels.
  const double unit = width() / 24.0;
  p.scale(unit, unit);
  QPen pen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  // The cross returns early; every other icon value falls through to the torch.
  if (icon_ == Icon::close) {
    p.drawLine(QPointF(8, 8), QPointF(16, 16));
    p.drawLine(QPointF(16, 8), QPointF(8, 16));
    return;
  }
  // A torch: a head, a body and a switch.
  QPolygonF head({QPointF(8, 5), QPointF(16, 5), QPointF(15, 9), QPointF(9, 9)});
  p.drawPolygon(head);
  p.drawRect(QRectF(10, 9, 4, 10));
  p.drawLine(QPointF(12, 12), QPointF(12, 14));
}

ScannerScreen::ScannerScreen(Context& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx) {
  setObjectName(QStringLiteral("ScannerScreen"));
  setFocusPolicy(Qt::StrongFocus);
  auto& units = kit::units(ctx_);
  const auto theme = kit::textTheme(ctx_);

  // place() uses camera_, caption_ and buttons_ without a null test, so the page must get no
  // resize event until all three exist. The filter can be installed this early because nothing
  // before the scaffold resizes the page.
  page_ = new QWidget;
  page_->setObjectName(QStringLiteral("scannerPage"));
  page_->installEventFilter(this);

  // No camera view on this system: the area is reserved and left blank.
  camera_ = new QWidget(page_);
  camera_->setObjectName(QStringLiteral("scannerCameraArea"));

  caption_ = new QWidget(page_);
  caption_->setObjectName(QStringLiteral("scannerCaption"));
  auto* captionColumn = new QVBoxLayout(caption_);
  captionColumn->setContentsMargins(0, 0, 0, 0);
  captionColumn->setSpacing(qRound(units.h(5)));
  auto* icon = new QLabel;
  icon->setPixmap(
      entry::svgPixmap(ctx_, QStringLiteral("assets/images/qr_code.svg"), qRound(units.r(24))));
  icon->setAlignment(Qt::AlignCenter);
  captionColumn->addWidget(icon);
  AppTextArgs caption;
  caption.text = ctx_.get<Translations>().qtr("scanQr");
  caption.style = theme.bold18;
  caption.fontFamily = kit::fonts(ctx_).families().appFont_sora_regular;
  caption.textAlign = Qt::AlignCenter;
  captionColumn->addWidget(new AppText(ctx_, caption));

  buttons_ = new QWidget(page_);
  buttons_->setObjectName(QStringLiteral("scannerButtons"));
  auto* row = new QHBoxLayout(buttons_);
  row->setContentsMargins(0, 0, 0, 0);
  const int side = qRound(units.r(30));
  auto* flash = new ScannerRoundButton(ScannerRoundButton::Icon::flashlight, side);
  flash->setObjectName(QStringLiteral("scannerFlashButton"));
  // No torch on this system: the press only redraws the page.
  connect(flash, &QAbstractButton::clicked, this, [this] { update(); });
  auto* close = new ScannerRoundButton(ScannerRoundButton::Icon::close, side);
  close->setObjectName(QStringLiteral("scannerCloseButton"));
  // The navigator is looked up at the press and may be absent; then the press does nothing.
  connect(close, &QAbstractButton::clicked, this, [this] {
    if (auto* navigator = ctx_.find<Navigator>()) navigator->back();
  });
  row->addWidget(flash);
  // The stretch takes the free width and pushes the two buttons to opposite ends of the row.
  row->addStretch(1);
  row->addWidget(close);

  // The page gets no padding so that the camera area can use all of it; place() insets the caption
  // and the buttons itself.
  AppScaffoldArgs frame;
  frame.body = page_;
  frame.padding = QMargins(0, 0, 0, 0);
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->addWidget(new AppScaffold(ctx_, frame));
}

bool ScannerScreen::eventFilter(QObject* watched, QEvent* event) {
  // The filter only watches: it returns the base result, so the page still handles its own resize.
  // By the time the event arrives the page already has its new size.
  if (watched == page_ && event->type() == QEvent::Resize) place();
  return QWidget::eventFilter(watched, event);
}

// The camera area covers the whole page and, created first, lies under the other two. A page 400
// wide gives the caption and the row 370 px from x = 15; one narrower than 30 gives them width 0
// instead of a negative one. The row ends at h(60) and the caption starts at h(80), so they stay
// apart.
void ScannerScreen::place() {
  auto& units = kit::units(ctx_);
  const int width = page_->width();
  camera_->setGeometry(0, 0, width, page_->height());
  const int inset = 15;
  caption_->setGeometry(inset, qRound(units.h(80)), std::max(0, width - 2 * inset),
                        qRound(units.h(60)));
  buttons_->setGeometry(inset, 0, std::max(0, width - 2 * inset), qRound(units.h(60)));
}

// Escape is accepted even without a navigator, so it does not travel on to the parent widget.
// Other keys go to the base class, which leaves them for the parent.
void ScannerScreen::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    if (auto* navigator = ctx_.find<Navigator>()) navigator->back();
    return;
  }
  QWidget::keyPressEvent(event);
}

// With no focused widget in the application the ancestor test is false, so the screen takes the
// focus in that case too.
void ScannerScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The keys reach the screen unless one of its buttons holds the focus.
  if (!isAncestorOf(QApplication::focusWidget())) setFocus(Qt::OtherFocusReason);
}

}  // namespace app

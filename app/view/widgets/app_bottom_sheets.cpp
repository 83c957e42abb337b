/*
 * Builds two bottom sheets, a notice and a retry prompt, and pushes each on the OverlayHost as a
 * modal route. Each builder lays out a RoundedPanel with the scaled units, theme colours and
 * fonts, and wires its actions before the route exists. The actions that close a sheet therefore
 * share a ModalHandle that starts empty and is filled once host.push has given the route. The
 * actions also use the Context later, so it has to outlive the sheets.
 */
#include "app/view/widgets/app_bottom_sheets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QVBoxLayout>

#include "app/core/context.h"
#include "app/core/utils/detached_task.h"
#include "app/logic/controllers/app_quit.h"
#include "app/view/app_root.h"
#include "app/view/l10n/bidi_text.h"
#include "app/view/l10n/translations.h"
#include "app/view/theme/app_fonts.h"
#include "app/view/theme/app_theme.h"
#include "app/view/theme/pixels.h"
#include "app/view/theme/screen_util.h"
#include "app/view/widgets/app_button.h"
#include "app/view/widgets/elided_label.h"
#include "app/view/widgets/kit_style.h"
#include "app/view/widgets/overlay_host.h"
#include "app/view/widgets/process_exit.h"
#include "app/view/widgets/rounded_panel.h"

namespace app {

namespace {

// Counted in code points, without the dots added after a cut.
constexpr qsizetype kTitleLimit = 27;

// A text that calls its action when pressed.
class TappableLabel : public QLabel {
 public:
  TappableLabel(const QString& text, std::function<void()> onTap, QWidget* parent)
      : QLabel(text, parent), onTap_(std::move(onTap)) {
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  // Accepting the press makes Qt send the matching release to this label, and keeps the press from
  // reaching the widgets behind it.
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }
  void mouseReleaseEvent(QMouseEvent* event) override {
    event->accept();
    // A release outside the label does nothing, so a press can be taken back by sliding away
    // before letting go.
    if (rect().contains(event->position().toPoint()) && onTap_) onTap_();
  }

 private:
  std::function<void()> onTap_;
};

// The wifi-off icon of the retry sheet.
class WifiOffIcon : public QWidget {
 public:
  WifiOffIcon(int side, Argb color, QWidget* parent) : QWidget(parent), color_(color) {
    setObjectName(QStringLiteral("retryWifiOffIcon"));
    setFixedSize(side, side);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = width();
    QPen pen(kit::color(color_), s * 0.08, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    // Common centre of the three arcs. For a side of 60 it lies at (30, 48), with radii 10.8, 21.6
    // and 32.4.
    const QPointF c(s / 2, s * 0.8);
    for (int i = 1; i <= 3; ++i) {
      const double r = s * 0.18 * i;
      // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock: each arc
      // starts at 45 degrees and spans 90, so it is centred on the top.
      p.drawArc(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), 45 * 16, 90 * 16);
    }
    p.drawLine(QPointF(s * 0.15, s * 0.1), QPointF(s * 0.85, s * 0.9));
  }

 private:
  Argb color_;
};

}  // namespace

// Walks the title by code points, so a cut never splits a surrogate pair; an unpaired surrogate
// counts as one. The limit is tested only while text remains: 27 code points come back unchanged,
// 28 become the first 27 and the dots.
QString noticeSheetTitle(const QString& title) {
  qsizetype units = 0;
  qsizetype count = 0;
  while (units < title.size()) {
    const bool pair = title.at(units).isHighSurrogate() && units + 1 < title.size() &&
                      title.at(units + 1).isLowSurrogate();
    if (count == kTitleLimit) return title.left(units) + QStringLiteral("...");
    units += pair ? 2 : 1;
    ++count;
  }
  return title;
}

QWidget* makeSheetHandleBar(Context& context, QWidget* parent) {
  auto& units = kit::units(context);
  const Argb text = kit::colors(context).sheetTextColor;
  // Keeps the red, green and blue of the text colour and replaces its alpha with 51 of 255, a
  // fifth: 0xFF000000 becomes 0x33000000.
  auto* bar = new RoundedPanel((text & 0x00FFFFFF) | (Argb(51) << 24), 15, 15, 15, 15, parent);
  bar->setObjectName(QStringLiteral("sheetHandle"));
  bar->setFixedSize(visiblePixels(units.w(55)), visiblePixels(units.h(5)));
  return bar;
}

ModalRoute* showInAppNotifBottomSheet(Context& context, OverlayHost& host,
                                      const InAppNotification& notice) {
  // Tests presence, not content: a title or body that is present but empty still opens the sheet.
  if (!notice.title && !notice.body) return nullptr;
  auto& units = kit::units(context);
  auto& fonts = kit::fonts(context);
  const auto schema = kit::colors(context);

  auto* panel = new RoundedPanel(schema.sheetColor, 15, 15, 0, 0);
  panel->setObjectName(QStringLiteral("inAppNotifSheet"));
  panel->setFixedHeight(visiblePixels(units.h(220)));
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(nonNegativePixels(units.w(30)), nonNegativePixels(units.h(5)),
                             nonNegativePixels(units.w(30)), nonNegativePixels(units.h(5)));
  column->setSpacing(0);

  auto* handleBar = makeSheetHandleBar(context, panel);
  // Replaces the object name given by makeSheetHandleBar, so the bar is found under this sheet's
  // own name.
  handleBar->setObjectName(QStringLiteral("inAppNotifHandle"));
  column->addWidget(handleBar, 0, Qt::AlignHCenter);

  // The close label needs the route, which exists only after the push at the end. Its lambda
  // shares this handle and so sees the value stored later.
  auto handle = std::make_shared<ModalHandle>(nullptr);
  auto* header = new QWidget(panel);
  header->setFixedHeight(visiblePixels(units.h(60)));
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(nonNegativePixels(units.w(20)), 0, nonNegativePixels(units.w(20)), 0);
  auto* title =
      new ElidedLabel(noticeSheetTitle(QString::fromStdString(notice.title.value_or(""))), header);
  title->setObjectName(QStringLiteral("inAppNotifTitle"));
  // An explicit minimum takes the place of the size hint's, so a long title can shrink and leave
  // the close label its room.
  title->setMinimumWidth(1);
  title->setFont(kit::font(fonts.appFont(), fonts.s16(), 700));
  QPalette titlePalette = title->palette();
  titlePalette.setColor(QPalette::WindowText, kit::color(schema.sheetTextColor));
  title->setPalette(titlePalette);
  row->addWidget(title, 1);
  auto* close = new TappableLabel(
      context.get<Translations>().qtr("close"), [handle] { handle->close(); }, header);
  close->setObjectName(QStringLiteral("inAppNotifClose"));
  close->setFont(kit::font(fonts.appFont(), fonts.s16(), 700));
  QPalette closePalette = close->palette();
  closePalette.setColor(QPalette::WindowText, kit::color(0xFFAFAFAF));
  close->setPalette(closePalette);
  row->addWidget(close, 0);
  column->addWidget(header);

  auto* line = new QWidget(panel);
  line->setObjectName(QStringLiteral("inAppNotifDivider"));
  line->setFixedHeight(1);
  // Without this a plain child widget does not paint its palette's Window colour, and the line
  // would not show.
  line->setAutoFillBackground(true);
  QPalette linePalette = line->palette();
  linePalette.setColor(QPalette::Window, QColor(0, 0, 0, 31));
  line->setPalette(linePalette);
  column->addWidget(line);

  auto* body = new QTextBrowser(panel);
  body->setObjectName(QStringLiteral("inAppNotifBody"));
  body->setFrameShape(QFrame::NoFrame);
  body->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  body->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  body->setOpenLinks(false);
  body->verticalScrollBar()->setStyleSheet(QStringLiteral(
      "QScrollBar:vertical{width:6px;background:transparent;margin:0;}"
      "QScrollBar::handle:vertical{background:rgba(0,0,0,90);border-radius:3px;min-height:24px;}"
      "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical{height:0;}"
      "QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical{background:transparent;}"));
  QPalette bodyPalette = body->palette();
  bodyPalette.setColor(QPalette::Base, Qt::white);
  bodyPalette.setColor(QPalette::Text, kit::color(schema.sheetTextColor));
  body->setPalette(bodyPalette);
  body->setFont(kit::font(fonts.appFont(), fonts.s14(), 400));
  body->document()->setDocumentMargin(units.r(15));
  // Set as plain text, so markup in a notice appears as written instead of being interpreted.
  body->setPlainText(QString::fromStdString(notice.body.value_or("")));
  QTextCursor cursor(body->document());
  // Selected after the text is set, so that the block format below reaches each paragraph.
  cursor.select(QTextCursor::Document);
  QTextBlockFormat format;
  const auto& tr = context.get<Translations>();
  // The justified case sets no direction of its own; the other one takes it from the interface
  // language.
  if (justifiesParagraphs(tr.language())) {
    format.setAlignment(Qt::AlignJustify);
  } else {
    format.setLayoutDirection(tr.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    // Leading follows the direction set just above: the right edge for a right-to-left paragraph,
    // the left edge otherwise.
    format.setAlignment(Qt::AlignLeading);
  }
  // Proportional height is a percentage, so 200 doubles the line height.
  format.setLineHeight(200, QTextBlockFormat::ProportionalHeight);
  cursor.mergeBlockFormat(format);
  column->addWidget(body, 1);

  ModalRouteArgs args;
  args.panel = panel;
  args.placement = ModalRouteArgs::Placement::bottom;
  args.barrierDismissible = true;
  args.draggable = true;
  args.blur = true;
  ModalRoute* route = host.push(std::move(args));
  *handle = ModalHandle(route);
  return route;
}

ModalRoute* showRetryBottomSheet(Context& context, OverlayHost& host,
                                 std::function<void()> onRetry) {
  auto& units = kit::units(context);
  auto& fonts = kit::fonts(context);
  const auto schema = kit::colors(context);
  // These colours are empty until toggleColors has run. The fallbacks used below equal the values
  // it sets, so the sheet looks the same before and after.
  const auto& shared = context.get<AppColorss>();
  const auto& tr = context.get<Translations>();
  const double corner = units.r(40);

  auto* panel = new RoundedPanel(0xFFFFFFFF, corner, corner, 0, 0);
  panel->setObjectName(QStringLiteral("retrySheet"));
  panel->setFixedHeight(visiblePixels(units.h(250)));
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(0, nonNegativePixels(units.h(30)), 0, nonNegativePixels(units.h(15)));
  column->setSpacing(0);
  column->addWidget(new WifiOffIcon(visiblePixels(units.r(60)),
                                    shared.buttonGradientBlue1.value_or(0xFF5B3FC8), panel),
                    0, Qt::AlignHCenter);
  auto* message = new QLabel(tr.qtr("unableToConnectToServer"), panel);
  message->setObjectName(QStringLiteral("retryMessage"));
  message->setAlignment(Qt::AlignCenter);
  message->setWordWrap(true);
  message->setFont(kit::font(fonts.appFont(), fonts.s14(), 400));
  const int pad = nonNegativePixels(units.r(15));
  message->setContentsMargins(pad, pad, pad, pad);
  QPalette palette = message->palette();
  palette.setColor(QPalette::WindowText, kit::color(schema.sheetTextColor));
  message->setPalette(palette);
  column->addWidget(message);
  column->addStretch(1);

  auto handle = std::make_shared<ModalHandle>(nullptr);
  // Read once, from the root's width at this moment. At 360 a button gets 150, and two of them
  // leave 60 for the three stretches of a row that wide.
  const double buttonWidth = host.root().width() / 2.4;
  AppButtonArgs retry;
  retry.text = tr.qtr("retry");
  retry.height = units.h(50);
  retry.width = buttonWidth;
  retry.type = AppButtonType::NORMAL;
  // One solid colour: the gradient's light end under white text reads at about 3:1.
  retry.color = shared.buttonGradientBlue1.value_or(0xFF5B3FC8);
  // Dereferences retry.color, so the colour has to be set before this line.
  retry.textColor = kit::readableOn(0xFFFFFFFF, *retry.color);
  retry.fontSize = units.sp(16);
  // onRetry is moved into the lambda and must not be used further down in this function. The
  // handle is shared for the same reason as in the notice sheet: the route is not there yet.
  retry.onTap = [&context, handle, onRetry = std::move(onRetry)] {
    // A quit under way (it may wait seconds for the tunnel's stop) is not undone by a sign-in.
    if (context.get<AppQuit>().quitting()) return;
    // Runs while the sheet is still open; if it throws, the close below is not reached. With no
    // callback the button just closes the sheet.
    if (onRetry) onRetry();
    handle->close();
  };
  AppButtonArgs exit;
  exit.text = tr.qtr("exit");
  exit.height = units.h(50);
  exit.width = buttonWidth;
  exit.type = AppButtonType::FORGOT_PASSWORD;
  exit.color = shared.unActiveColor.value_or(0xFFE4E4E4);
  // As with the retry button, the background has to be set first, because the text colour is
  // chosen against it.
  exit.textColor = kit::readableOn(shared.logoutColor.value_or(0xFFED4C5C), *exit.color);
  exit.fontSize = units.sp(16);
  exit.onTap = [&context] {
    // The inner lambda copies this plain pointer, so when the quit calls it, it depends on neither
    // this closure nor the sheet's widgets.
    Context* ctx = &context;
    startDetached(
        context.get<AppQuit>().quit(1, [ctx](int code) { ctx->get<ProcessExit>().exit(code); }));
  };
  // Created without a parent: addLayout below hands it to the column, while the buttons already
  // belong to the panel.
  auto* row = new QHBoxLayout();
  row->addStretch(1);
  auto* retryButton = new AppButton(context, std::move(retry), panel);
  retryButton->setObjectName(QStringLiteral("retryButton"));
  row->addWidget(retryButton);
  row->addStretch(1);
  auto* exitButton = new AppButton(context, std::move(exit), panel);
  exitButton->setObjectName(QStringLiteral("exitButton"));
  row->addWidget(exitButton);
  row->addStretch(1);
  column->addLayout(row);

  ModalRouteArgs args;
  args.panel = panel;
  args.placement = ModalRouteArgs::Placement::bottom;
  // With this and dragging off, a tap outside or a drag does not close the sheet, unlike the
  // notice.
  args.barrierDismissible = false;
  args.draggable = false;
  // The retry action can close the sheet only once this route has been stored in the shared
  // handle, so the push and that assignment belong together.
  ModalRoute* route = host.push(std::move(args));
  *handle = ModalHandle(route);
  return route;
}

}  // namespace app

/*
 * Lays out the about page as one scrolling column (mark, name, version, text, divider, links)
 * inside a scaffold with a title and a back button. The constructor builds it all once, taking
 * sizes, fonts and texts from the Context. Each link holds its own address and a copy of one
 * callback; a left-button release inside the link hands the address to the callback, which passes
 * it to the openUrl handler of UtilServices.
 */
#include "app/view/screens/about/about_screen.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/core/config/api_environment.h"
#include "app/core/context.h"
#include "app/core/utils/number_text.h"
#include "app/core/utils/util_services.h"
#include "app/view/l10n/bidi_text.h"
#include "app/view/l10n/translations.h"
#include "app/view/screens/about/about_links.h"
#include "app/view/theme/app_fonts.h"
#include "app/view/theme/screen_util.h"
#include "app/view/widgets/app_scaffold.h"
#include "app/view/widgets/asset_picture.h"
#include "app/view/widgets/kit_style.h"
#include "app/view/widgets/start_alignment.h"

namespace app {

namespace {

constexpr char kTextColor[] = "color: #F0F0F0;";

// The length goes along because a string_view need not end in a null character.
QString text(std::string_view view) {
  return QString::fromUtf8(view.data(), qsizetype(view.size()));
}

// The product's mark, drawn where its picture is not shipped: a white shield holding a ring in
// the page's purple around the yellow dot of the program's sign-in picture.
QPixmap drawnMark(int side, qreal ratio) {
  // The pixmap holds side times ratio device pixels, while the painter works in logical units: a
  // side of 120 at ratio 2 gives 240 pixels, still drawn on as 120.
  QPixmap pixmap(QSize(side, side) * ratio);
  pixmap.setDevicePixelRatio(ratio);
  // A new pixmap's pixels are undefined; without the fill, the area around the shield could show
  // anything.
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const double s = side;
  // Points are fractions of the side, so the drawing scales with it: at(0.5, 0.04) with a side of
  // 120 is (60, 4.8).
  auto at = [s](double x, double y) { return QPointF(x * s, y * s); };
  QPainterPath shield(at(0.5, 0.04));
  shield.lineTo(at(0.88, 0.18));
  shield.cubicTo(at(0.88, 0.6), at(0.7, 0.84), at(0.5, 0.96));
  // Mirrors the curve before it about x = 0.5 (0.88 becomes 0.12, 0.7 becomes 0.3); change both
  // together to keep the shield even.
  shield.cubicTo(at(0.3, 0.84), at(0.12, 0.6), at(0.12, 0.18));
  shield.closeSubpath();
  p.fillPath(shield, QColor(0xF0, 0xF0, 0xF0));
  // The stroke is centred on the circle's edge: radius 0.19 and width 0.07 make a ring from 0.155
  // to 0.225 of the side, clear of the dot, whose radius is 0.075.
  p.setPen(QPen(QColor(0xFF530D95), s * 0.07));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(at(0.5, 0.47), s * 0.19, s * 0.19);
  // Without this the ring's thick pen would outline the dot as well.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xFFFFC12B));
  p.drawEllipse(at(0.5, 0.47), s * 0.075, s * 0.075);
  return pixmap;
}

}  // namespace

// An empty `open` is allowed: the link is then shown but does nothing when clicked.
AboutLink::AboutLink(const QString& text, QUrl url, std::function<void(const QUrl&)> open,
                     QWidget* parent)
    : QLabel(text, parent), url_(std::move(url)), open_(std::move(open)) {
  setCursor(Qt::PointingHandCursor);
}

void AboutLink::mouseReleaseEvent(QMouseEvent* event) {
  // Qt sends the release to the widget the press began on, even when the pointer has left it. The
  // test of the position lets the user cancel by sliding off the link.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && open_)
    open_(url_);
}

AboutScreen::AboutScreen(Context& context, QWidget* parent) : QWidget(parent) {
  setObjectName("AboutScreen");
  auto& u = kit::units(context);
  const auto theme = kit::textTheme(context);
  const std::string family = kit::fonts(context).appFont();
  const auto& tr = context.get<Translations>();
  const QFont regular14 = kit::font(family, u.sp(theme.regular14.size), theme.regular14.weight);
  // A failure to open is ignored without a message.
  auto open = [&context](const QUrl& url) {
    // Looked up at each click, so a handler set after the page was built is still found, and an
    // empty one makes the click do nothing. The Context is held by reference and must outlive the
    // links.
    const auto& handler = context.get<UtilServices>().openUrl;
    if (handler) handler(url);
  };

  // Made without a parent; the scroll area takes ownership in setWidget below.
  auto* content = new QWidget;
  content->setObjectName("aboutContent");
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addSpacing(int(u.h(5)));

  auto* logo = new QLabel(content);
  logo->setObjectName("aboutLogo");
  const int side = int(u.w(120));
  logo->setFixedSize(side, side);
  const QPixmap picture = assetPixmap(context, QStringLiteral("assets/images/white-logo.png"));
  // A null pixmap means the picture could not be had, and the mark is drawn instead. A picture
  // that is not square is fitted inside the box: 300 by 150 becomes 120 by 60 when the side is
  // 120.
  logo->setPixmap(picture.isNull()
                      ? drawnMark(side, logo->devicePixelRatioF())
                      : picture.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  column->addWidget(logo, 0, Qt::AlignHCenter);
  column->addSpacing(int(u.h(10)));

  auto* name = new QLabel(QStringLiteral("Orvanta"), content);
  name->setObjectName("aboutName");
  name->setAlignment(Qt::AlignCenter);
  name->setFont(kit::font(family, u.sp(22), theme.bold18.weight));
  name->setStyleSheet("color: white;");
  column->addWidget(name);
  column->addSpacing(int(u.h(5)));

  // The number in the language's digits, as the drawer writes it.
  const std::string number = toSpecificLanguage(
      context.get<ApiEnvironment>().currentAppVersion.toStdString(), tr.language());
  auto* version =
      new QLabel(tr.qtr("drawerAppVersion") + " " + QString::fromStdString(number), content);
  version->setObjectName("aboutVersion");
  version->setAlignment(Qt::AlignCenter);
  version->setFont(regular14);
  version->setStyleSheet(kTextColor);
  column->addWidget(version);
  column->addSpacing(int(u.h(15)));

  auto* about = new QLabel(content);
  about->setObjectName("aboutText");
  about->setWordWrap(true);
  about->setTextFormat(Qt::RichText);
  // The paragraph runs in the language's direction, whatever script the text is in.
  const bool justified = justifiesParagraphs(tr.language());
  // The arguments are put in by one call, so a "%1" inside the translated text is not itself
  // replaced. Escaping keeps characters such as "<" in the translation from being read as markup.
  about->setText(QStringLiteral("<div dir=\"%1\" style=\"line-height: 180%;%2\">%3</div>")
                     .arg(tr.isRightToLeft() ? "rtl" : "ltr",
                          justified ? QStringLiteral(" text-align: justify;") : QString(),
                          tr.qtr("aboutDes").toHtmlEscaped()));
  about->setFont(regular14);
  about->setStyleSheet(kTextColor);
  about->setContentsMargins(int(u.w(10)), 0, int(u.w(10)), 0);
  about->setAlignment((justified ? Qt::AlignJustify : Qt::AlignLeading) | Qt::AlignTop);
  column->addWidget(about);
  column->addSpacing(int(u.h(15)));

  auto* dividerRow = new QHBoxLayout;
  dividerRow->setContentsMargins(int(u.w(10)), 0, int(u.w(10)), 0);
  auto* divider = new QWidget(content);
  divider->setObjectName("aboutDivider");
  divider->setAttribute(Qt::WA_StyledBackground, true);
  divider->setFixedHeight(1);
  // HexArgb keeps the colour's alpha; the plain "#RRGGBB" form would make a translucent divider
  // opaque.
  divider->setStyleSheet(
      QStringLiteral("background: %1;")
          .arg(kit::color(kit::colors(context).dividerColor).name(QColor::HexArgb)));
  dividerRow->addWidget(divider);
  column->addLayout(dividerRow);
  column->addSpacing(int(u.h(17)));

  auto linkFont = [&](int weight) {
    QFont f = kit::font(family, u.sp(theme.regular14.size), weight);
    f.setUnderline(true);
    return f;
  };
  auto linkRow = [&](const QString& lead, AboutLink* link) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(int(u.w(10)), 0, int(u.w(10)), 0);
    row->setSpacing(0);
    auto* label = new QLabel(lead, content);
    label->setFont(regular14);
    label->setStyleSheet(kTextColor);
    alignToStart(*label);
    row->addWidget(label);
    row->addWidget(link);
    // The stretch takes the spare width, so the link stays about as wide as its text and the empty
    // rest of the row is not clickable.
    row->addStretch(1);
    column->addLayout(row);
  };
  auto* support = new AboutLink(text(kSupportEmail), supportMailUrl(), open, content);
  support->setObjectName("aboutSupportLink");
  support->setFont(linkFont(theme.regular14.weight));
  support->setStyleSheet(kTextColor);
  alignToStart(*support);
  linkRow(tr.qtr("developerAcc") + " ", support);
  column->addSpacing(int(u.h(10)));
  auto* website = new AboutLink(text(kWebsiteHost), websiteUrl(), open, content);
  website->setObjectName("aboutWebsiteLink");
  website->setFont(linkFont(theme.regular14.weight));
  website->setStyleSheet(kTextColor);
  alignToStart(*website);
  linkRow(tr.qtr("drawerWebsite") + ": ", website);
  column->addSpacing(int(u.h(30)));
  auto* privacy = new AboutLink(tr.qtr("privacyPolicy"), privacyPolicyUrl(), open, content);
  privacy->setObjectName("aboutPrivacyLink");
  privacy->setFont(linkFont(300));
  privacy->setStyleSheet(kTextColor);
  // The alignment also keeps the label at its own width; filling the column, it would open the
  // page on clicks beside the text.
  column->addWidget(privacy, 0, Qt::AlignHCenter);
  // Takes the spare height, so the rows stay together at the top of a tall window.
  column->addStretch(1);

  auto* scroll = new QScrollArea;
  scroll->setObjectName("aboutScroll");
  // Fits the content to the viewport's width, which is what makes the about text wrap.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The content is named here too because setWidget turns on its automatic background fill, which
  // would cover what lies behind the page.
  scroll->setStyleSheet(
      "QScrollArea, #aboutContent { background: transparent; }"
      "QScrollBar:vertical { background: transparent; width: 6px; margin: 0; }"
      "QScrollBar::handle:vertical { background: rgba(255, 255, 255, 45%); border-radius: 3px; "
      "min-height: 20px; }"
      "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
      "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }");
  scroll->viewport()->setAutoFillBackground(false);
  scroll->setWidget(content);

  AppScaffoldArgs args;
  args.title = tr.qtr("aboutUS");
  args.hasBackButton = true;
  args.body = scroll;
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new AppScaffold(context, std::move(args), this));
}

}  // namespace app

/*
 * Builds the home screen's drawer and its bell button on top of the controllers' data. The
 * drawer's constructor creates the lasting widgets once; refresh() then fills in the banner, name,
 * version and rows, and runs again at each dashboardChanged signal. Rows come from drawerRows() as
 * values, each becomes a tile, and a tap on the tile hands its row to activate(), which navigates,
 * opens a link or shows a dialog. The bell works apart from the drawer: it keeps its badge text
 * from the last change of the notifications and paints from that copy.
 */
#include "app/view/screens/drawer/navigation_drawer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "app/core/config/api_environment.h"
#include "app/core/context.h"
#include "app/core/utils/detached_task.h"
#include "app/core/utils/util_services.h"
#include "app/data/storage/shared_store.h"
#include "app/data/storage/stored_settings_helpers.h"
#include "app/logic/controllers/account_controller.h"
#include "app/logic/controllers/account_display.h"
#include "app/logic/controllers/notification_controller.h"
#include "app/logic/controllers/session_controller.h"
#include "app/logic/ui/ui_services.h"
#include "app/view/diagnostics/painted_texts.h"
#include "app/view/l10n/tr_key.h"
#include "app/view/l10n/translations.h"
#include "app/view/platform/desktop_services.h"
#include "app/view/routes/route_names.h"
#include "app/view/theme/app_fonts.h"
#include "app/view/theme/app_theme.h"
#include "app/view/theme/pixels.h"
#include "app/view/theme/screen_util.h"
#include "app/view/widgets/app_dialogs.h"
#include "app/view/widgets/cached_network_image.h"
#include "app/view/widgets/glyph_picture.h"
#include "app/view/widgets/kit_style.h"
#include "app/view/widgets/text_color.h"

namespace app {

namespace {

// Null when there is no dashboard or it carries no data. The pointer leads into the response that
// loginRp() gives, so callers ask for it anew at each use instead of storing it.
const Data* dashboardData(Context& context) {
  const auto& dashboard = context.get<AccountController>().loginRp();
  return dashboard && dashboard->data ? &*dashboard->data : nullptr;
}

// An asset path and a built-in glyph name travel in the same string, which GlyphPicture takes as
// its source. Kind::none gives an empty string.
QString glyphOf(const DrawerIcon& icon) {
  switch (icon.kind) {
    case DrawerIcon::Kind::none:
      return {};
    case DrawerIcon::Kind::asset:
      return QString::fromStdString(icon.asset);
    case DrawerIcon::Kind::payment:
      return QStringLiteral("payment");
    case DrawerIcon::Kind::phone:
      return QStringLiteral("phone");
    case DrawerIcon::Kind::update:
      return QStringLiteral("update");
    case DrawerIcon::Kind::userGroup:
      return QStringLiteral("user_group");
  }
  return {};
}

// A clickable area that calls `onTap`.
class Tappable : public QWidget {
 public:
  explicit Tappable(std::function<void()> onTap, QWidget* parent = nullptr)
      : QWidget(parent), onTap_(std::move(onTap)) {}

 protected:
  // Accepting the press makes this widget receive the matching release; a plain QWidget ignores
  // the press and passes it on to its parent.
  void mousePressEvent(QMouseEvent* e) override { e->accept(); }
  void mouseReleaseEvent(QMouseEvent* e) override {
    e->accept();
    // The release arrives here even when the pointer has left the widget, so dragging off before
    // letting go cancels the tap.
    if (rect().contains(e->position().toPoint()) && onTap_) onTap_();
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // White at an alpha of 18 out of 255, about 7 percent, leaves a faint panel behind the banner.
    p.fillRect(rect(), QColor(255, 255, 255, 18));
  }

 private:
  std::function<void()> onTap_;
};

}  // namespace

// The tile keeps its own copy of the row, so the list it was built from may go away. The row's
// kind decides the special looks of logout and update.
DrawerListTile::DrawerListTile(Context& context, const DrawerRow& row, std::function<void()> onTap,
                               QWidget* parent)
    : QWidget(parent), row_(row), onTap_(std::move(onTap)) {
  setObjectName(QStringLiteral("drawerRow_") + QString::fromStdString(row_.titleKey));
  setCursor(Qt::PointingHandCursor);
  auto& units = kit::units(context);
  auto& fonts = kit::fonts(context);
  const auto colors = kit::colors(context);
  auto* line = new QHBoxLayout(this);
  line->setContentsMargins(visiblePixels(units.w(15)), visiblePixels(units.h(10)),
                           visiblePixels(units.w(15)), visiblePixels(units.h(10)));
  line->setSpacing(visiblePixels(units.w(15)));
  auto* box = new QWidget(this);
  box->setFixedSize(25, 25);
  const bool update = row_.kind == DrawerRow::Kind::update;
  // The box stays 25 px whatever the scale, so the titles of the rows line up. The icon is capped
  // to it and centred: a side of 20 sits at offset 2, a side of 30 is cut to 25 and sits at 0.
  const int side = update ? visiblePixels(units.r(25)) : visiblePixels(units.w(20));
  auto* icon =
      new GlyphPicture(glyphOf(row_.icon), QSize(std::min(side, 25), std::min(side, 25)), box);
  icon->setObjectName(QStringLiteral("drawerIcon"));
  icon->move((25 - icon->width()) / 2, (25 - icon->height()) / 2);
  QColor tint = kit::color(colors.foregroundColor);
  if (row_.kind == DrawerRow::Kind::logout) tint = kit::color(colors.exitButtonColor);
  // paintEvent() fills the update row with yellow, so its icon and title leave the theme's colours
  // for a purple and a black that read on it.
  if (update) tint = QColor(0x5B, 0x3F, 0xC8);
  icon->setTint(tint);
  line->addWidget(box);
  // Only a link whose item has no icon code arrives with an empty key; its title is the server's
  // name for it, untranslated. The other titles go through the translations.
  auto* title = new QLabel(row_.titleKey.empty() && row_.item
                               ? QString::fromStdString(row_.item->name.value_or(""))
                               : trKey(context, row_.titleKey),
                           this);
  title->setObjectName(QStringLiteral("drawerTitle"));
  const auto text = kit::textTheme(context);
  title->setFont(update ? kit::font(fonts.appFont(), text.regular15.size, text.regular15.weight)
                        : kit::font(fonts.appFont(), fonts.s15(), 400));
  if (row_.kind == DrawerRow::Kind::logout) setTextColor(title, kit::color(colors.exitButtonColor));
  if (update) setTextColor(title, Qt::black);
  line->addWidget(title, 1);
}

// Accepted so that the release comes to this tile and not to a widget below it.
void DrawerListTile::mousePressEvent(QMouseEvent* e) { e->accept(); }

void DrawerListTile::mouseReleaseEvent(QMouseEvent* e) {
  e->accept();
  if (rect().contains(e->position().toPoint()) && onTap_) onTap_();
}

void DrawerListTile::paintEvent(QPaintEvent*) {
  // The other rows paint nothing of their own and let the drawer's background show.
  if (row_.kind != DrawerRow::Kind::update) return;
  QPainter p(this);
  p.fillRect(rect(), QColor(0xFF, 0xEB, 0x3B));
}

NavigationBarDrawer::NavigationBarDrawer(Context& context, std::function<void()> closeDrawer,
                                         QWidget* parent)
    : QWidget(parent), context_(context), closeDrawer_(std::move(closeDrawer)) {
  setObjectName(QStringLiteral("NavigationBarDrawer"));
  auto& units = kit::units(context_);
  auto& fonts = kit::fonts(context_);
  const auto colors = kit::colors(context_);
  // A plain QWidget child does not paint its palette's Window colour unless this is set.
  setAutoFillBackground(true);
  QPalette pal = palette();
  const Argb background = createDarkTheme(context_, fonts.appFont()).drawerBackground;
  // A colour of 0 counts as not set and falls back to an opaque dark one; the text colour below
  // does the same with white. Child labels inherit this palette unless they set their own colour.
  pal.setColor(QPalette::Window, kit::color(background ? background : 0xFF1E1E2A));
  pal.setColor(QPalette::WindowText,
               kit::color(colors.foregroundColor ? colors.foregroundColor : 0xFFFFFFFF));
  setPalette(pal);

  // Created without a parent: the scroll area takes ownership in setWidget() further down, and the
  // layouts pass it the widgets added to them.
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, visiblePixels(units.h(15)), 0, visiblePixels(units.h(15)));
  column->setSpacing(0);

  // Header.
  banner_ = new Tappable([this] { openBanner(); });
  banner_->setObjectName(QStringLiteral("drawerBanner"));
  auto* bannerLayout = new QVBoxLayout(banner_);
  bannerLayout->setContentsMargins(0, 0, 0, 0);
  column->addWidget(banner_);
  auto* label = new QLabel(context_.get<Translations>().upper(trKey(context_, "drawerUserName")));
  label->setObjectName(QStringLiteral("drawerUserNameLabel"));
  label->setFont(kit::font(fonts.appFont(), fonts.s10(), 900));
  label->setContentsMargins(visiblePixels(units.w(15)), visiblePixels(units.h(12)),
                            visiblePixels(units.w(15)), 0);
  column->addWidget(label);
  auto* nameRow = new QHBoxLayout;
  nameRow->setContentsMargins(visiblePixels(units.w(15)), 0, visiblePixels(units.w(8)), 0);
  userName_ = new QLabel;
  userName_->setObjectName(QStringLiteral("drawerUserName"));
  // The name is data from the account. Plain text shows a name such as "<b>Al</b>" letter for
  // letter, where QLabel would otherwise detect markup and render it.
  userName_->setTextFormat(Qt::PlainText);
  userName_->setFont(kit::font(fonts.appFont(), fonts.s18(), 400));
  nameRow->addWidget(userName_, 1);
  auto* copy = new QToolButton;
  copy->setObjectName(QStringLiteral("copyUserName"));
  // The 18 px radius in the style is half of this side, which makes the hover fill a circle. The
  // 20 px picture is moved by (36 - 20) / 2 = 8 to sit in the middle.
  copy->setFixedSize(36, 36);
  // The hover fill is a faint white on the drawer, so that the white picture stays visible.
  copy->setStyleSheet(
      QStringLiteral("QToolButton { border: none; border-radius: 18px; background: transparent; }"
                     "QToolButton:hover, QToolButton:pressed {"
                     " background: rgba(255, 255, 255, 46); }"));
  copy->setCursor(Qt::PointingHandCursor);
  auto* copyIcon = new GlyphPicture(QStringLiteral("copy"), QSize(20, 20), copy);
  copyIcon->setTint(QColor(Qt::white));
  copyIcon->move(8, 8);
  connect(copy, &QToolButton::clicked, this, [this] { copyUserName(); });
  nameRow->addWidget(copy);
  column->addLayout(nameRow);
  auto* divider = new QFrame;
  divider->setFrameShape(QFrame::HLine);
  divider->setFixedHeight(1);
  // HexArgb writes the colour as #AARRGGBB, so a partly transparent theme colour keeps its alpha
  // in the style sheet.
  divider->setStyleSheet(QStringLiteral("background: %1; border: none;")
                             .arg(kit::color(colors.sheetTextColor).name(QColor::HexArgb)));
  column->addWidget(divider);

  // Menu.
  auto* menu = new QWidget;
  menu->setObjectName(QStringLiteral("DrawerItems"));
  // Stays empty here; refresh() fills it with tiles and rebuilds it when the rows change.
  menu_ = new QVBoxLayout(menu);
  menu_->setContentsMargins(0, 0, 0, 0);
  menu_->setSpacing(0);
  column->addWidget(menu);
  column->addSpacing(visiblePixels(units.h(15)));

  // Version.
  auto* versionDivider = new QFrame;
  versionDivider->setFrameShape(QFrame::HLine);
  versionDivider->setFixedHeight(1);
  versionDivider->setStyleSheet(QStringLiteral("background: %1; border: none;")
                                    .arg(kit::color(colors.dividerColor).name(QColor::HexArgb)));
  column->addWidget(versionDivider);
  auto* versionRow = new QWidget;
  versionRow->setObjectName(QStringLiteral("AppVersion"));
  auto* versionLine = new QHBoxLayout(versionRow);
  versionLine->setContentsMargins(visiblePixels(units.w(15)), visiblePixels(units.h(10)),
                                  visiblePixels(units.w(15)), 0);
  auto* versionTitle = new QLabel(trKey(context_, "drawerAppVersion"));
  versionTitle->setFont(kit::font(fonts.appFont(), fonts.s14(), 900));
  versionLine->addWidget(versionTitle, 1);
  version_ = new QLabel;
  version_->setObjectName(QStringLiteral("appVersionText"));
  version_->setFont(kit::font(fonts.appFont(), fonts.s14(), 900));
  versionLine->addWidget(version_);
  column->addWidget(versionRow);
  // Takes up the spare height, so that a short menu stays at the top instead of spreading out.
  column->addStretch(1);

  auto* scroll = new QScrollArea;
  // The content follows the width of the drawer, and only its height can overflow. The hidden bars
  // leave scrolling by wheel intact.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The selectors cover the scroll area and the content inside its viewport, so that the drawer's
  // own background shows through both.
  scroll->setStyleSheet(
      QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  scroll->setWidget(content);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scroll);
  // With `this` as the receiver, Qt drops the connection when the drawer is destroyed, so the
  // lambda does not run on a dead object.
  connect(&context_.get<AccountController>(), &AccountController::dashboardChanged, this,
          [this] { refresh(); });
  // The signal only reports later changes, so the first fill is made by hand, after the widgets
  // that refresh() writes to exist.
  refresh();
}

// Can run at any time after construction. Without data the name is empty and no link rows appear,
// while fixed rows such as settings and logout remain.
void NavigationBarDrawer::refresh() {
  const Data* data = dashboardData(context_);
  auto& units = kit::units(context_);

  // The banner picture, only with a URL; 2 to 1.
  const auto image = AccountDisplay::bannerImage(data);
  const QString url = image ? QString::fromStdString(*image) : QString();
  // The picture is replaced only when its URL differs, so a dashboard change that leaves the
  // banner alone keeps the loaded widget. Deleting it also takes it out of the banner's layout,
  // and deleting null does nothing.
  auto* current = banner_->findChild<CachedNetworkImage*>();
  if (!current || current->url() != url) {
    delete current;
    if (!url.isEmpty()) {
      auto* picture = new CachedNetworkImage(context_, url, banner_);
      picture->setObjectName(QStringLiteral("bannerImage"));
      banner_->layout()->addWidget(picture);
    }
  }
  banner_->setVisible(!url.isEmpty());
  // A width of 300 gives a height of 150; the floor of 1 covers a drawer that has no width yet.
  // resizeEvent() repeats this once the real width is known.
  banner_->setFixedHeight(std::max(1, width() / 2));

  userName_->setText(data && data->user ? QString::fromStdString(data->user->name.value_or(""))
                                        : QString());
  version_->setText(QString::fromStdString(toSpecificLanguage(
      context_, context_.get<ApiEnvironment>().currentAppVersion.toStdString())));

  const std::vector<DrawerRow> rows =
      drawerRows(data, context_.get<AccountController>().availableUpdate().has_value());
  // Equal rows keep their tiles, which spares a rebuild on changes that do not touch the menu. The
  // test for empty tiles lets the first call through.
  if (rows == shownRows_ && !tiles_.empty()) return;
  shownRows_ = rows;
  // Deleting a tile removes its item from the layout. The takeAt loop then clears what is left,
  // the spacing above the update row, which would otherwise pile up with each rebuild.
  for (auto* tile : tiles_) delete tile;
  tiles_.clear();
  while (auto* item = menu_->takeAt(0)) delete item;
  for (const DrawerRow& row : rows) {
    if (row.kind == DrawerRow::Kind::update) menu_->addSpacing(visiblePixels(units.h(11)));
    // The row is captured by value because `rows` ends with this call, while the tile can be
    // tapped much later.
    auto* tile = new DrawerListTile(context_, row, [this, row] { activate(row); });
    menu_->addWidget(tile);
    tiles_.push_back(tile);
  }
}

void NavigationBarDrawer::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // As wide as the drawer, half as high.
  banner_->setFixedHeight(std::max(1, width() / 2));
}

// Hides QWidget::close() within this class: it runs the callback and leaves the widget itself
// alone. Without a callback it does nothing.
void NavigationBarDrawer::close() {
  if (closeDrawer_) closeDrawer_();
}

// The navigator is optional; without one the rows that only navigate have no page to open.
// Renewal, change password and settings close the drawer before they navigate, the other kinds
// leave it as it is.
void NavigationBarDrawer::activate(const DrawerRow& row) {
  auto* navigator = context_.find<Navigator>();
  switch (row.kind) {
    case DrawerRow::Kind::renewAccount:
      close();
      if (navigator) navigator->toNamed(routes::kPlan);
      break;
    case DrawerRow::Kind::changePassword:
      close();
      if (navigator) navigator->toNamed(routes::kChangePassword);
      break;
    case DrawerRow::Kind::settings:
      close();
      if (navigator) navigator->toNamed(routes::kSettings);
      break;
    case DrawerRow::Kind::link: {
      // A missing item or value becomes an empty string. The phone dialog is shown even then,
      // while an ordinary link with no value does nothing.
      const QString value = QString::fromStdString(row.item ? row.item->value.value_or("") : "");
      if (row.opensPhoneDialog) {
        showPhone(context_, *this, value);
      } else if (!value.isEmpty()) {
        // A link that cannot be opened changes nothing.
        const auto& open = context_.get<UtilServices>().openUrl;
        // openUrl is a replaceable function that may be unset, and calling an empty std::function
        // would throw.
        if (open) open(QUrl(value));
      }
      break;
    }
    case DrawerRow::Kind::update:
      if (navigator) navigator->offAllNamed(routes::kUpdate);
      break;
    case DrawerRow::Kind::about:
      if (navigator) navigator->toNamed(routes::kAbout);
      break;
    case DrawerRow::Kind::logout: {
      auto& fonts = kit::fonts(context_);
      // The confirmation runs later, when the user answers, so it captures the context and not
      // `this`; it then needs nothing from the drawer.
      Context* context = &context_;
      if (auto* dialogs = context_.find<Dialogs>())
        dialogs->showConfirmationDialog(
            context_.get<UtilServices>().translate("logoutMessage"),
            context_.get<UtilServices>().translate("ok"),
            [context](DialogHandle& dialog) {
              // The dialog goes first, then the logout is started without waiting here for its
              // result.
              dialog.close();
              startDetached(context->get<SessionController>().logout());
            },
            fonts.s17());
      break;
    }
  }
}

void NavigationBarDrawer::copyUserName() {
  const Data* data = dashboardData(context_);
  // With no name or no clipboard the tap ends quietly; the success message appears only after the
  // text has been set.
  if (!data || !data->user || !data->user->name) return;
  auto* clipboard = context_.find<Clipboard>();
  if (!clipboard) return;
  clipboard->setText(QString::fromStdString(*data->user->name));
  if (auto* feedback = context_.find<Feedback>())
    feedback->showSuccess(context_.get<Translations>().tr("copied"));
}

void NavigationBarDrawer::openBanner() {
  // The link is read at the time of the tap, so it matches the current dashboard. A banner picture
  // may come without a link, and the tap then does nothing.
  const auto link = AccountDisplay::bannerOpenLink(dashboardData(context_));
  if (!link || link->empty()) return;
  const auto& open = context_.get<UtilServices>().openUrl;
  if (open) open(QUrl(QString::fromStdString(*link)));
}

NotificationButton::NotificationButton(Context& context, QWidget* parent)
    : QWidget(parent), context_(context) {
  setObjectName(QStringLiteral("NotificationButton"));
  setCursor(Qt::PointingHandCursor);
  const int side = visiblePixels(kit::units(context_).r(50));
  setFixedSize(side, side);
  // The unread count can change without the bell being touched, so each change signal recomputes
  // the badge; the call below sets the first one.
  connect(&context_.get<NotificationController>(), &NotificationController::changed, this,
          [this] { refresh(); });
  refresh();
}

void NotificationButton::refresh() {
  badge_ = bellBadgeText(context_.get<NotificationController>().unreadMessagesCount(),
                         context_.get<SharedStore>().getLanguage());
  // Mirrors the badge text as a dynamic property, readable through QObject without knowing this
  // class; it is empty when the badge is hidden.
  setProperty("badge", badge_ ? QString::fromStdString(*badge_) : QString());
  // Changing badge_ alone draws nothing, so a repaint is requested.
  update();
}

std::optional<QString> NotificationButton::badgeText() const {
  if (!badge_) return std::nullopt;
  return QString::fromStdString(*badge_);
}

void NotificationButton::mousePressEvent(QMouseEvent* e) { e->accept(); }

void NotificationButton::mouseReleaseEvent(QMouseEvent* e) {
  e->accept();
  if (!rect().contains(e->position().toPoint())) return;
  // The reload is asked for before the inbox opens, and also when there is no navigator to open
  // it.
  context_.get<NotificationController>().getNotification();
  if (auto* navigator = context_.find<Navigator>()) navigator->toNamed(routes::kNotifications);
}

void NotificationButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  auto& units = kit::units(context_);
  const double icon = units.r(25);
  const QPointF c = QRectF(rect()).center();
  GlyphPicture::paintAsset(p, QStringLiteral("assets/images/notification_icon.svg"),
                           QRectF(c.x() - icon / 2, c.y() - icon / 2, icon, icon),
                           QColor(Qt::white));
  if (!badge_) {
    // Both ways out of this method report what was painted, here an empty list since there is no
    // badge.
    notePaintedTexts(*this, {});
    return;
  }
  // The count is never drawn under 10 px, the smallest text read at a glance (a short window at
  // a scale of two shrank it to 6): the badge grows around it.
  const int pixels = std::max(10, int(units.r(15) * 0.65));
  // With units.r(15) at 15, 15 * 0.65 = 9.75 cuts to 9 and is raised to 10, so the side grows to
  // 10 / 0.65, about 15.4. At 30 the text is 19 px and the side stays 30.
  const double side = std::max(units.r(15), pixels / 0.65);
  QFont f = p.font();
  f.setPixelSize(pixels);
  f.setBold(true);
  p.setFont(f);
  // A short count keeps the width equal to the side, and the corner radius of half the side makes
  // a circle. A longer one widens the badge into a pill with 3 px of room at each end.
  const double w =
      std::max(side, QFontMetricsF(f).horizontalAdvance(QString::fromStdString(*badge_)) + 6);
  // Centred across the bell, with its middle units.h(9) above the middle of the icon.
  const QRectF box(c.x() - w / 2, c.y() - units.h(9) - side / 2, w, side);
  p.setPen(Qt::NoPen);
  // A red dark enough for the white count to read (4.5:1 and more).
  p.setBrush(QColor(0xD3, 0x2F, 0x2F));
  p.drawRoundedRect(box, side / 2, side / 2);
  // Text is drawn with the pen, which was switched off to give the badge no outline; without this
  // line the count would not appear.
  p.setPen(Qt::white);
  p.drawText(box, Qt::AlignCenter, QString::fromStdString(*badge_));
  notePaintedTexts(*this, {{box.toAlignedRect(), QString::fromStdString(*badge_), Qt::white, f,
                            Qt::AlignCenter}});
}

}  // namespace app

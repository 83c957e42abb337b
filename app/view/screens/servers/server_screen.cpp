/*
 * Builds the server screen, with the fastest-connection tile above the country groups, and the
 * rows and delay badges that stand for single servers. Controller signals drive it: a changed
 * connection, selection or dashboard syncs the groups and then the delays, while changed delays
 * alone leave the groups as they are. Taps run the other way, from a badge to
 * FastConnectController and from a row to selectServer. Rows and badges keep their own copy of the
 * server, but a badge reads the delay again at each refresh.
 */
#include "app/view/screens/servers/server_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include "app/core/context.h"
#include "app/core/utils/number_text.h"
#include "app/data/models/dashboard_values.h"
#include "app/data/storage/shared_store.h"
#include "app/data/storage/stored_settings_helpers.h"
#include "app/logic/controllers/account_controller.h"
#include "app/logic/controllers/connection_controller.h"
#include "app/logic/controllers/fast_connect_controller.h"
#include "app/logic/controllers/server_selection_controller.h"
#include "app/logic/ui/ui_services.h"
#include "app/view/diagnostics/painted_texts.h"
#include "app/view/l10n/bidi_text.h"
#include "app/view/l10n/tr_key.h"
#include "app/view/l10n/translations.h"
#include "app/view/routes/route_names.h"
#include "app/view/screens/servers/server_group_list.h"
#include "app/view/screens/servers/server_rules.h"
#include "app/view/screens/servers/server_views.h"
#include "app/view/theme/app_fonts.h"
#include "app/view/theme/pixels.h"
#include "app/view/theme/screen_util.h"
#include "app/view/widgets/app_arrow.h"
#include "app/view/widgets/app_card.h"
#include "app/view/widgets/app_card_ripple.h"
#include "app/view/widgets/app_scaffold.h"
#include "app/view/widgets/flow_box.h"
#include "app/view/widgets/glyph_picture.h"
#include "app/view/widgets/kit_style.h"
#include "app/view/widgets/refresh_rotatable_icon.h"
#include "app/view/widgets/spinner_view.h"

namespace app {

namespace {

// A tag chip: a white rounded box 25 high holding the label.
class TagChip : public QLabel {
 public:
  TagChip(Context& context, const QString& label, QWidget* parent) : QLabel(label, parent) {
    setObjectName(QStringLiteral("tagChip"));
    // The label takes the first colour of the theme's background gradient, and black when the
    // gradient is empty, as indexing an empty list would be undefined.
    const auto colors = kit::colors(context);
    const QColor ink = colors.backgroundGradient.empty() ? QColor(Qt::black)
                                                         : kit::color(colors.backgroundGradient[0]);
    setFont(kit::font(kit::fonts(context).appFont(), kit::units(context).sp(10), 800));
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, ink);
    setPalette(pal);
    setAlignment(Qt::AlignCenter);
    setContentsMargins(8, 0, 8, 0);
    setFixedHeight(25);
  }
  // The 16 is the left and right margin of 8 each, so a label 40 wide gives a chip 56 wide; change
  // both together or the text gets cut or loosely set.
  QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(text()) + 16, 25}; }

 protected:
  void paintEvent(QPaintEvent* e) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(rect()), 6, 6);
    // The painter has to end before QLabel paints, because the label opens its own painter on the
    // same widget and only one may be active at a time. The text then lands on top of the white
    // box.
    p.end();
    QLabel::paintEvent(e);
  }
};

// The round status dot.
class StatusDot : public QWidget {
 public:
  StatusDot(QColor color, QWidget* parent) : QWidget(parent), color_(color) {
    setObjectName(QStringLiteral("statusDot"));
    setProperty("dotColor", color);
    setFixedSize(17, 17);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color_);
    p.drawEllipse(QRectF(rect()));
  }

 private:
  QColor color_;
};

// Reads a hex colour with or without a leading "#". Six digits are made opaque, so "#00FF00"
// becomes 0xFF00FF00; eight digits carry the alpha first, so "8000FF00" is the same green at about
// half opacity.
std::optional<QColor> statusColor(const VpnService& server) {
  if (!server.statusColor) return std::nullopt;
  QString text = QString::fromStdString(*server.statusColor).trimmed();
  if (text.startsWith('#')) text.remove(0, 1);
  bool ok = false;
  const uint value = text.toUInt(&ok, 16);
  // A short form such as "#FFF" parses as a number but is turned down by its length, and the row
  // then has no dot.
  if (!ok || (text.size() != 6 && text.size() != 8)) return std::nullopt;
  return text.size() == 6 ? QColor::fromRgb(0xFF000000 | value) : QColor::fromRgba(value);
}

}  // namespace

// Creates the picture, the figure and the spinner once and lets refresh() choose which are
// visible, so a change of state makes no new widgets. The fixed width keeps the server name beside
// it from shifting when the state changes.
DelayBadgeView::DelayBadgeView(Context& context, VpnService server, QWidget* parent)
    : QWidget(parent), context_(context), server_(std::move(server)) {
  setObjectName(QStringLiteral("delayBadge"));
  setCursor(Qt::PointingHandCursor);
  auto& units = kit::units(context_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(1);
  picture_ = new GlyphPicture(QString(),
                              QSize(visiblePixels(units.r(20)), visiblePixels(units.r(20))), this);
  figure_ = new QLabel(this);
  figure_->setObjectName(QStringLiteral("delayFigure"));
  figure_->setFont(kit::font("sora_regular", kit::fonts(context_).s11(), 600));
  figure_->setAlignment(Qt::AlignCenter);
  QPalette figurePalette = figure_->palette();
  figurePalette.setColor(QPalette::WindowText, Qt::white);
  figure_->setPalette(figurePalette);
  spinner_ = new SpinnerView(20, Qt::white, this);
  layout->addWidget(picture_, 0, Qt::AlignCenter);
  layout->addWidget(figure_, 0, Qt::AlignCenter);
  layout->addWidget(spinner_, 0, Qt::AlignCenter);
  setFixedWidth(visiblePixels(units.w(46)));
  // Sets the first state; it has to come after the three views exist, since refresh() uses them
  // all.
  refresh();
}

// Reads the current delay, keeps it for the tap check and dresses the views for it. A delay of
// 450, for example, shows the good_stat picture with 450 below it in the digits of the current
// language, while 0 shows only the spinner.
void DelayBadgeView::refresh() {
  delay_ = context_.get<FastConnectController>().getServicePing(server_);
  const DelayBadge kind = delayBadgeFor(delay_);
  setProperty("badge", static_cast<int>(kind));
  auto& units = kit::units(context_);
  spinner_->setVisible(kind == DelayBadge::spinner);
  picture_->setVisible(kind != DelayBadge::spinner);
  figure_->setVisible(kind == DelayBadge::delay);
  switch (kind) {
    case DelayBadge::ping:
      // Each visible state sets size, asset and tint anew because one picture view serves them
      // all; otherwise the 25 or 15 pixel size of an earlier state would remain.
      picture_->setFixedSize(visiblePixels(units.r(20)), visiblePixels(units.r(20)));
      picture_->setAsset(QStringLiteral("assets/images/ic_ping.svg"));
      picture_->setTint(QColor(Qt::white));
      break;
    case DelayBadge::refresh:
      picture_->setFixedSize(25, 25);
      picture_->setAsset(QStringLiteral("assets/images/ic_refresh.svg"));
      picture_->setTint(QColor(Qt::white));
      break;
    case DelayBadge::spinner:
      // The picture and the figure are already hidden here, and their old content is replaced
      // before they are shown again.
      break;
    case DelayBadge::delay:
      picture_->setFixedSize(15, 15);
      picture_->setAsset(QString::fromStdString(delayClassPicture(delay_)));
      // Clears the white tint that the ping or refresh state may have left on the shared picture.
      picture_->setTint(std::nullopt);
      figure_->setText(QString::fromStdString(
          localNumber(std::to_string(delay_), context_.get<Translations>().language())));
      break;
  }
}

// Press and release are both accepted so that they do not travel on to the row, where a tap on the
// badge would also select the server and leave the screen.
void DelayBadgeView::mousePressEvent(QMouseEvent* event) { event->accept(); }

void DelayBadgeView::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  // Letting go outside the badge cancels the tap. The delay checked is the one last shown, so a
  // badge with the spinner ignores taps until a refresh brings another value.
  if (!rect().contains(event->position().toPoint()) || !badgeTapMeasures(delay_)) return;
  context_.get<FastConnectController>().handleServerRealPingDelay(false, std::nullopt, server_);
}

// Lays out the dot, the name with its tags, and the badge from a copy of the server. Only the
// badge can be refreshed later; a changed name, tag or status colour needs a new row.
ServerRow::ServerRow(Context& context, VpnService server, QWidget* parent)
    : QWidget(parent), context_(context), server_(std::move(server)) {
  setObjectName(QStringLiteral("serverRow_") + QString::fromStdString(server_.id.value_or("")));
  setCursor(Qt::PointingHandCursor);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 6, 0, 6);
  row->setSpacing(visiblePixels(kit::units(context_).w(10)));
  // Without a readable status colour no dot is added, and the name moves to the start of the row.
  if (auto color = statusColor(server_)) row->addWidget(new StatusDot(*color, this));
  auto* middle = new QVBoxLayout;
  middle->setSpacing(4);
  // Isolated as on home's server tile: "Frankfurt 1" keeps its order in Persian and Arabic.
  const std::string name = nameForLanguage(toSpecificLanguage(context_, server_.name.value_or("")),
                                           context_.get<SharedStore>().getLanguage());
  QWidget* label =
      makeEmojiText(context_, QString::fromStdString(name), kit::fonts(context_).s13(), this);
  label->setObjectName(QStringLiteral("serverName"));
  markAsName(*label);
  middle->addWidget(label);
  // Missing tags become a null Json, which is not an array, so no chip box is made.
  const Json tags = server_.tags ? server_.tags->value() : Json();
  if (tags.is_array() && !tags.empty()) {
    auto* chips = new FlowBox(5, this);
    chips->setObjectName(QStringLiteral("tagChips"));
    const std::string language = context_.get<SharedStore>().getLanguage();
    // A tag without a usable label adds no chip; if that holds for all of them, the box is there
    // but empty.
    for (const Json& tag : tags)
      if (auto text = tagLabel(tag, language))
        chips->addItem(new TagChip(context_, QString::fromStdString(*text), chips));
    middle->addWidget(chips);
  }
  // The stretch gives the spare width to the name column, which pushes the badge to the end of the
  // row.
  row->addLayout(middle, 1);
  // For other protocols badge_ stays null, which is why refresh() tests it and why callers of
  // badge() must do so too.
  if (hasDelayBadge(server_)) {
    badge_ = new DelayBadgeView(context_, server_, this);
    row->addWidget(badge_);
  }
}

void ServerRow::refresh() {
  if (badge_) badge_->refresh();
}

void ServerRow::mousePressEvent(QMouseEvent* event) { event->accept(); }

void ServerRow::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  // Only a release inside the row selects, so dragging off it before letting go cancels the tap.
  if (rect().contains(event->position().toPoint())) selectServer(context_, server_);
}

// Builds the tile, the group list and the scaffold first, then connects the controllers, and fills
// everything in last.
ServerScreen::ServerScreen(Context& context, QWidget* parent) : QWidget(parent), context_(context) {
  setObjectName(QStringLiteral("ServerScreen"));
  auto& units = kit::units(context_);
  auto& fonts = kit::fonts(context_);
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, visiblePixels(units.h(10)), 0, 0);
  column->setSpacing(visiblePixels(units.h(10)));

  auto* tileRow = new QWidget;
  auto* tileLayout = new QHBoxLayout(tileRow);
  tileLayout->setContentsMargins(visiblePixels(units.w(12)), visiblePixels(units.h(12)),
                                 visiblePixels(units.w(12)), visiblePixels(units.h(12)));
  tileLayout->setSpacing(visiblePixels(units.w(10)));
  tileLayout->addWidget(
      new GlyphPicture(QStringLiteral("assets/images/ic_flash.png"), QSize(30, 30)));
  auto* tileTitle = new QLabel(trKey(context_, "fastestConnection"));
  tileTitle->setObjectName(QStringLiteral("fastestTitle"));
  tileTitle->setFont(kit::font(fonts.families().appFont_sora_regular, fonts.s17(), 600));
  tileLayout->addWidget(tileTitle, 1);
  tileLayout->addWidget(new AppArrow(context_));
  // The navigator is looked up at the tap, not while building, so the screen can be made without
  // one; a tap then does nothing.
  auto* ripple = new AppCardRipple(context_, {.child = tileRow, .onTap = [this] {
                                                if (auto* nav = context_.find<Navigator>())
                                                  nav->toNamed(routes::kFastConnect);
                                              }});
  fastest_ = new AppCard(context_, {.child = ripple});
  fastest_->setObjectName(QStringLiteral("FastestServer"));
  column->addWidget(fastest_);

  groups_ = new ServerGroupList(context_);
  // The list alone has a stretch, so it takes the height that is left and grows into the tile's
  // place when the tile is hidden.
  column->addWidget(groups_, 1);

  // The cast is unchecked and relies on makeRefreshAction() creating a RefreshRotatableIcon. If
  // that function came to return another type, this would still compile but the later
  // setRotating() call would be invalid.
  refresh_ = static_cast<RefreshRotatableIcon*>(makeRefreshAction(context_, nullptr));
  scaffold_ = new AppScaffold(context_, {.title = trKey(context_, "serverTitle"),
                                         .body = body,
                                         .action = refresh_,
                                         .hasBackButton = true});
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scaffold_);
  // Passing this as the receiver ends each connection when the screen is destroyed, so no lambda
  // runs on a screen that has gone.
  connect(&context_.get<ConnectionController>(), &ConnectionController::connectionChanged, this,
          [this] { refresh(); });
  connect(&context_.get<ServerSelectionController>(), &ServerSelectionController::selectionChanged,
          this, [this] { refresh(); });
  connect(&context_.get<AccountController>(), &AccountController::dashboardChanged, this,
          [this] { refresh(); });
  connect(&context_.get<FastConnectController>(), &FastConnectController::delaysChanged, this,
          [this] { refreshDelays(); });
  // The signals report only later changes, so the first content has to be fetched here, once the
  // tile, the list and the refresh action exist.
  refresh();
}

void ServerScreen::refresh() {
  // The groups come first so that the badges refreshed afterwards belong to the rows as they are
  // now.
  groups_->sync();
  refreshDelays();
}

void ServerScreen::refreshDelays() {
  fastest_->setVisible(
      showsFastestTile(context_.get<ServerSelectionController>().selectedVpnService(),
                       context_.get<DashboardValues>().usernameEmpty));
  // The status is read only when this runs, so the icon stops turning at the first controller
  // signal after loading has ended.
  refresh_->setRotating(context_.get<AccountController>().refreshToastStatus() ==
                        ReqStatus::LOADING);
  groups_->refreshBadges();
}

}  // namespace app

#include "app/view/screens/servers/server_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QToolButton>
#include <QVariantAnimation>

#include "app/core/context.h"
#include "app/core/utils/detached_task.h"
#include "app/data/models/dashboard_values.h"
#include "app/data/storage/shared_store.h"
#include "app/data/storage/stored_settings_helpers.h"
#include "app/logic/controllers/main_controller.h"
#include "app/logic/ui/ui_services.h"
#include "app/view/l10n/tr_key.h"
#include "app/view/routes/route_names.h"
#include "app/view/screens/servers/server_rules.h"
#include "app/view/screens/servers/server_views.h"
#include "app/view/theme/app_fonts.h"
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

int px(double v) { return std::max(1, static_cast<int>(v + 0.5)); }

// The group's forward arrow, a quarter turn further while the group is open.
class TurningArrow : public QWidget {
 public:
  TurningArrow(Context& context, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("groupArrow"));
    base_ = isLanguageRTL(context) ? 180 : 0;
    const int side = px(kit::units(context).r(15));
    setFixedSize(side, side);
  }
  void setTurn(double turn) {
    turn_ = turn;
    setProperty("turn", turn);
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(width() / 2.0, height() / 2.0);
    // Right to left the arrow points left and turns the other way, still towards the bottom.
    p.rotate(base_ == 180 ? base_ - turn_ : turn_);
    p.translate(-width() / 2.0, -height() / 2.0);
    GlyphPicture::paintAsset(p, QStringLiteral("assets/images/ic_move.svg"), QRectF(rect()),
                             std::nullopt);
  }

 private:
  double base_ = 0;
  double turn_ = 0;
};

// A tag chip: a white rounded box 25 high holding the label.
class TagChip : public QLabel {
 public:
  TagChip(Context& context, const QString& label, QWidget* parent) : QLabel(label, parent) {
    setObjectName(QStringLiteral("tagChip"));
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
  QSize sizeHint() const override {
    return {fontMetrics().horizontalAdvance(text()) + 16, 25};
  }

 protected:
  void paintEvent(QPaintEvent* e) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(rect()), 6, 6);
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

std::optional<QColor> statusColor(const VpnService& server) {
  if (!server.statusColor) return std::nullopt;
  QString text = QString::fromStdString(*server.statusColor).trimmed();
  if (text.startsWith('#')) text.remove(0, 1);
  bool ok = false;
  const uint value = text.toUInt(&ok, 16);
  if (!ok || (text.size() != 6 && text.size() != 8)) return std::nullopt;
  return text.size() == 6 ? QColor::fromRgb(0xFF000000 | value) : QColor::fromRgba(value);
}

}  // namespace

DelayBadgeView::DelayBadgeView(Context& context, VpnService server, QWidget* parent)
    : QWidget(parent), context_(context), server_(std::move(server)) {
  setObjectName(QStringLiteral("delayBadge"));
  setCursor(Qt::PointingHandCursor);
  auto& units = kit::units(context_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(1);
  picture_ = new GlyphPicture(QString(), QSize(px(units.r(20)), px(units.r(20))), this);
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
  setFixedWidth(px(units.w(46)));
  refresh();
}

void DelayBadgeView::refresh() {
  delay_ = context_.get<MainController>().getServicePing(server_);
  const DelayBadge kind = delayBadgeFor(delay_);
  setProperty("badge", static_cast<int>(kind));
  auto& units = kit::units(context_);
  spinner_->setVisible(kind == DelayBadge::spinner);
  picture_->setVisible(kind != DelayBadge::spinner);
  figure_->setVisible(kind == DelayBadge::delay);
  switch (kind) {
    case DelayBadge::ping:
      picture_->setFixedSize(px(units.r(20)), px(units.r(20)));
      picture_->setAsset(QStringLiteral("assets/images/ic_ping.svg"));
      picture_->setTint(QColor(Qt::white));
      break;
    case DelayBadge::refresh:
      picture_->setFixedSize(25, 25);
      picture_->setAsset(QStringLiteral("assets/images/ic_refresh.svg"));
      picture_->setTint(QColor(Qt::white));
      break;
    case DelayBadge::spinner:
      break;
    case DelayBadge::delay:
      picture_->setFixedSize(15, 15);
      picture_->setAsset(QString::fromStdString(delayClassPicture(delay_)));
      picture_->setTint(std::nullopt);
      figure_->setText(QString::number(delay_));
      break;
  }
}

void DelayBadgeView::mousePressEvent(QMouseEvent* event) { event->accept(); }

void DelayBadgeView::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  if (!rect().contains(event->position().toPoint()) || !badgeTapMeasures(delay_)) return;
  context_.get<MainController>().handleServerRealPingDelay(false, std::nullopt, server_);
}

ServerRow::ServerRow(Context& context, VpnService server, QWidget* parent)
    : QWidget(parent), context_(context), server_(std::move(server)) {
  setObjectName(QStringLiteral("serverRow_") + QString::fromStdString(server_.id.value_or("")));
  setCursor(Qt::PointingHandCursor);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 6, 0, 6);
  row->setSpacing(px(kit::units(context_).w(10)));
  if (auto color = statusColor(server_)) row->addWidget(new StatusDot(*color, this));
  auto* middle = new QVBoxLayout;
  middle->setSpacing(4);
  const std::string name = toSpecificLanguage(context_, server_.name.value_or(""));
  QWidget* label = makeEmojiText(context_, QString::fromStdString(name),
                                 kit::fonts(context_).s13(), this);
  label->setObjectName(QStringLiteral("serverName"));
  middle->addWidget(label);
  const Json tags = server_.tags ? server_.tags->value() : Json();
  if (tags.is_array() && !tags.empty()) {
    auto* chips = new FlowBox(5, this);
    chips->setObjectName(QStringLiteral("tagChips"));
    const std::string language = context_.get<SharedStore>().getLanguage();
    for (const Json& tag : tags)
      if (auto text = tagLabel(tag, language))
        chips->addItem(new TagChip(context_, QString::fromStdString(*text), chips));
    middle->addWidget(chips);
  }
  row->addLayout(middle, 1);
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
  if (rect().contains(event->position().toPoint())) selectServer(context_, server_);
}

ServerExpansionList::ServerExpansionList(Context& context, CountryServices group,
                                         bool isSelected, QWidget* parent)
    : QWidget(parent),
      context_(context),
      group_(std::move(group)),
      isExpanded_(isSelected),
      turn_(new QVariantAnimation(this)) {
  setObjectName(QStringLiteral("serverGroup"));
  auto& units = kit::units(context_);
  auto& fonts = kit::fonts(context_);
  auto* inner = new QWidget;
  auto* column = new QVBoxLayout(inner);
  column->setContentsMargins(px(units.w(12)), px(units.h(10)), px(units.w(12)), px(units.h(10)));
  column->setSpacing(0);

  auto* header = new QWidget;
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(0, 0, 0, 0);
  headerRow->setSpacing(px(units.w(10)));
  headerRow->addWidget(makeNetworkImage(context_, QString::fromStdString(group_.iconPath.value_or("")),
                                        QSize(px(units.r(28)), px(units.r(20))), header));
  auto* title = new QLabel(QString::fromStdString(context_.get<MainController>().getCountryName(&group_)),
                           header);
  title->setObjectName(QStringLiteral("groupTitle"));
  title->setFont(kit::font(fonts.families().appFont_sora_regular, fonts.s17(), 600));
  headerRow->addWidget(title, 1);
  auto* ping = new QToolButton(header);
  ping->setObjectName(QStringLiteral("groupPingButton"));
  ping->setToolTip(trKey(context_, "ping"));
  ping->setAutoRaise(true);
  ping->setCursor(Qt::PointingHandCursor);
  ping->setFixedSize(px(units.r(30)), px(units.r(30)));
  auto* pingPicture = new GlyphPicture(QStringLiteral("assets/images/ic_ping.svg"),
                                       QSize(px(units.r(20)), px(units.r(20))), ping);
  pingPicture->setTint(QColor(Qt::white));
  pingPicture->move((ping->width() - pingPicture->width()) / 2,
                    (ping->height() - pingPicture->height()) / 2);
  connect(ping, &QToolButton::clicked, this, [this] { pingGroup(); });
  headerRow->addWidget(ping);
  auto* arrow = new TurningArrow(context_, header);
  arrow_ = arrow;
  headerRow->addWidget(arrow);
  auto* headerTap = new AppCardRipple(context_, {.child = header, .onTap = [this] {
                                                   setExpanded(!isExpanded_);
                                                 }});
  headerTap->setObjectName(QStringLiteral("groupHeader"));
  column->addWidget(headerTap);

  content_ = new QWidget(inner);
  content_->setObjectName(QStringLiteral("groupServers"));
  auto* rows = new QVBoxLayout(content_);
  rows->setContentsMargins(0, px(units.h(6)), 0, 0);
  rows->setSpacing(0);
  auto* divider = new QFrame(content_);
  divider->setFrameShape(QFrame::HLine);
  divider->setFixedHeight(1);
  divider->setStyleSheet(QStringLiteral("background: rgba(255,255,255,40); border: none;"));
  rows->addWidget(divider);
  if (group_.servers)
    for (const VpnService& server : *group_.servers) {
      auto* row = new ServerRow(context_, server, content_);
      rows_.push_back(row);
      rows->addWidget(row);
    }
  column->addWidget(content_);
  content_->setVisible(isExpanded_);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, px(units.h(10)));
  outer->addWidget(new AppCard(context_, {.child = inner}));

  turn_->setDuration(200);
  turn_->setEasingCurve(QEasingCurve::InOutCubic);
  connect(turn_, &QVariantAnimation::valueChanged, this,
          [arrow](const QVariant& v) { arrow->setTurn(v.toDouble()); });
  arrow->setTurn(isExpanded_ ? 90 : 0);
}

double ServerExpansionList::arrowTurn() const { return arrow_->property("turn").toDouble(); }

void ServerExpansionList::setExpanded(bool expanded) {
  if (expanded == isExpanded_) return;
  isExpanded_ = expanded;
  content_->setVisible(expanded);
  turn_->stop();
  turn_->setStartValue(arrowTurn());
  turn_->setEndValue(expanded ? 90.0 : 0.0);
  turn_->start();
}

void ServerExpansionList::pingGroup() {
  setExpanded(true);
  startDetached(context_.get<MainController>().pingCountry(group_));
}

void ServerExpansionList::refresh() {
  for (ServerRow* row : rows_) row->refresh();
}

ServerScreen::ServerScreen(Context& context, QWidget* parent)
    : QWidget(parent), context_(context) {
  setObjectName(QStringLiteral("ServerScreen"));
  auto& units = kit::units(context_);
  auto& fonts = kit::fonts(context_);
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, px(units.h(10)), 0, 0);
  column->setSpacing(px(units.h(10)));

  auto* tileRow = new QWidget;
  auto* tileLayout = new QHBoxLayout(tileRow);
  tileLayout->setContentsMargins(px(units.w(12)), px(units.h(12)), px(units.w(12)), px(units.h(12)));
  tileLayout->setSpacing(px(units.w(10)));
  tileLayout->addWidget(new GlyphPicture(QStringLiteral("assets/images/ic_flash.png"), QSize(30, 30)));
  auto* tileTitle = new QLabel(trKey(context_, "fastestConnection"));
  tileTitle->setObjectName(QStringLiteral("fastestTitle"));
  tileTitle->setFont(kit::font(fonts.families().appFont_sora_regular, fonts.s17(), 600));
  tileLayout->addWidget(tileTitle, 1);
  tileLayout->addWidget(new AppArrow(context_));
  auto* ripple = new AppCardRipple(context_, {.child = tileRow, .onTap = [this] {
                                                if (auto* nav = context_.find<Navigator>())
                                                  nav->toNamed(routes::kFastConnect);
                                              }});
  fastest_ = new AppCard(context_, {.child = ripple});
  fastest_->setObjectName(QStringLiteral("FastestServer"));
  column->addWidget(fastest_);

  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("serverGroups"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  auto* listHolder = new QWidget;
  list_ = new QVBoxLayout(listHolder);
  list_->setContentsMargins(0, 0, 0, 0);
  list_->setSpacing(0);
  list_->addStretch(1);
  scroll->setWidget(listHolder);
  column->addWidget(scroll, 1);

  refresh_ = static_cast<RefreshRotatableIcon*>(makeRefreshAction(context_, nullptr));
  scaffold_ = new AppScaffold(context_, {.title = trKey(context_, "serverTitle"),
                                         .body = body,
                                         .action = refresh_,
                                         .hasBackButton = true});
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scaffold_);
  buildGroups();
  for (auto signal : {&MainController::connectionChanged, &MainController::dashboardChanged,
                      &MainController::delaysChanged})
    connect(&context_.get<MainController>(), signal, this, [this] { refresh(); });
  refresh();
}

void ServerScreen::buildGroups() {
  const auto& controller = context_.get<MainController>();
  std::vector<CountryServices> countries;
  if (controller.selectedProtocol() && controller.selectedProtocol()->countries)
    countries = *controller.selectedProtocol()->countries;
  if (countries == built_ && !groups_.empty()) return;
  // A changed list (a refresh of the dashboard): the groups are made again, keeping which
  // were open by position.
  std::vector<bool> open;
  for (auto* group : groups_) {
    open.push_back(group->isExpanded());
    delete group;
  }
  groups_.clear();
  built_ = countries;
  for (std::size_t i = 0; i < countries.size(); ++i) {
    const bool selected = groupIsSelected(countries[i], controller.selectedVpnService());
    auto* group = new ServerExpansionList(context_, countries[i], i < open.size() ? open[i] : selected);
    group->setObjectName(QStringLiteral("serverGroup_%1").arg(i));
    list_->insertWidget(static_cast<int>(i), group);
    groups_.push_back(group);
  }
}

void ServerScreen::refresh() {
  const auto& controller = context_.get<MainController>();
  fastest_->setVisible(showsFastestTile(controller.selectedVpnService(),
                                        context_.get<DashboardValues>().usernameEmpty));
  refresh_->setRotating(controller.refreshToastStatus() == ReqStatus::LOADING);
  buildGroups();
  for (auto* group : groups_) group->refresh();
}

}  // namespace app

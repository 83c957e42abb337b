/*
 * Lets the user switch domain rules on, choose between the inclusive and exclusive mode, and edit
 * the list of sites. The widgets keep no rule state of their own: taps and typed text go to the
 * DomainRuleController, and its changed signal leads to refresh, which copies the controller's
 * state back into the widgets. Site rows are kept in rows_ by domain, so a refresh reuses them
 * instead of building the list anew. The two popup menus share the single menu_ pointer, so
 * opening one destroys the other.
 */
#include "app/view/screens/domain_rules/domain_rule_set_screen.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRegion>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "app/core/context.h"
#include "app/logic/domain_rules/domain_rule_controller.h"
#include "app/logic/ui/ui_services.h"
#include "app/view/l10n/translations.h"
#include "app/view/theme/app_fonts.h"
#include "app/view/theme/screen_util.h"
#include "app/view/widgets/app_card.h"
#include "app/view/widgets/app_card_ripple.h"
#include "app/view/widgets/app_scaffold.h"
#include "app/view/widgets/app_text.h"
#include "app/view/widgets/elided_label.h"
#include "app/view/widgets/glyph_button.h"
#include "app/view/widgets/kit_style.h"
#include "app/view/widgets/toggle_switch.h"

namespace app {

namespace {

constexpr Argb kTextWhite = 0xFFFFFFFF;
// The first byte is the alpha: 0x99 is 153 of 255, so this is white at 60% opacity.
constexpr Argb kTextDim = 0x99FFFFFF;
constexpr Argb kRed = 0xFFF44336;

QString qs(const std::string& text) { return QString::fromStdString(text); }

// The screen's menus in the look of the kit's popup card: the page's deep colour with a faint
// white edge, rounded corners, white entries in the app font, in the language's direction.
void themeMenu(Context& context, QMenu& menu, const QWidget& owner) {
  auto& u = kit::units(context);
  const auto& gradient = kit::colors(context).backgroundGradient;
  // A theme without gradient colours falls back to a fixed deep blue, since front() on an empty
  // list is undefined.
  const QColor base = kit::color(gradient.empty() ? 0xFF23225E : gradient.front());
  menu.setFont(kit::font(kit::fonts(context).appFont(), u.sp(14)));
  menu.setLayoutDirection(owner.layoutDirection());
  menu.setWindowFlag(Qt::FramelessWindowHint);
  menu.setWindowFlag(Qt::NoDropShadowWindowHint);
  // Lets the area outside the rounded border stay unpainted instead of showing a square
  // background.
  menu.setAttribute(Qt::WA_TranslucentBackground);
  // Each arg call fills the lowest-numbered marker left, wherever it occurs, so the one value for
  // %3 serves both the menu's padding and the icon's. The order of the calls must follow the
  // marker numbers.
  menu.setStyleSheet(
      QStringLiteral("QMenu { background: %1; color: white; border: 1px solid #33FFFFFF;"
                     " border-radius: %2px; padding: %3px 0; }"
                     "QMenu::item { padding: %4px %5px; background: transparent; }"
                     "QMenu::item:selected { background: #24FFFFFF; }"
                     "QMenu::icon { padding-left: %3px; }")
          .arg(base.name(QColor::HexArgb))
          .arg(int(u.r(12)))
          .arg(int(u.h(6)))
          .arg(int(u.h(10)))
          .arg(int(u.w(20))));
}

// Opens `menu` below `button`, its start edge on the button's and kept inside the window's
// margins. Its
// rounded corners are cut out by a mask, which needs no compositing window manager.
void popupBelow(Context& context, QMenu& menu, const QWidget& button) {
  // The menu is not shown yet, so its size comes from the hint. Font, style and entries must be
  // set before this call, or the position and mask are computed for the wrong size.
  const QSize size = menu.sizeHint();
  // Button and window are both mapped to global coordinates, which is what popup expects.
  const QRect below(button.mapToGlobal(QPoint(0, 0)), button.size());
  const QWidget& window = *button.window();
  const int margin = static_cast<int>(kit::units(context).w(15));
  const QRect inside =
      QRect(window.mapToGlobal(QPoint(0, 0)), window.size()).adjusted(margin, 0, -margin, 0);
  // QRect::right() is the last pixel inside, hence the + 1. In a right-to-left layout a button
  // from 100 to 139 and a menu 180 wide give 140 - 180 = -40; left to right, x is simply 100.
  int x =
      menu.layoutDirection() == Qt::RightToLeft ? below.right() + 1 - size.width() : below.left();
  // With a 400-wide window at 0 and a margin of 15, x may run from 15 to 205 for a 180-wide menu,
  // so -40 becomes 15. The inner max keeps the upper bound from falling below the lower one when
  // the menu is wider than the space, which std::clamp does not permit.
  x = std::clamp(x, inside.left(), std::max(inside.left(), inside.right() + 1 - size.width()));
  QPainterPath outline;
  // Must match the border-radius in themeMenu, or the mask would cut into the border or leave
  // corners standing.
  const qreal radius = kit::units(context).r(12);
  outline.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), radius, radius);
  menu.setMask(QRegion(outline.toFillPolygon().toPolygon()));
  menu.popup(QPoint(x, below.bottom() + 1));
}

}  // namespace

// Creates the controller first, then the widgets, and connects and refreshes last: refresh reads
// members that buildHeaderPanel and the list section set.
DomainRuleSetScreen::DomainRuleSetScreen(Context& context, QWidget* parent)
    : QWidget(parent),
      context_(context),
      controller_(std::make_unique<DomainRuleController>(context)) {
  setObjectName("DomainRuleSetScreen");
  const auto& tr = context_.get<Translations>();
  auto& u = kit::units(context_);

  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(static_cast<int>(u.h(12)));
  column->addWidget(buildHeaderPanel());
  column->addWidget(new AppText(
      context_,
      {.text = tr.qtr("stSites"), .style = kit::textTheme(context_).bold15, .color = kTextWhite}));
  column->addWidget(buildAddBar());

  auto* scroll = new QScrollArea;
  scroll->setObjectName("domainRuleList");
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setStyleSheet("background: transparent;");
  listHolder_ = new QWidget;
  // Domain names read from left to right, so the list keeps that direction even when the rest of
  // the screen runs the other way.
  listHolder_->setLayoutDirection(Qt::LeftToRight);
  listLayout_ = new QVBoxLayout(listHolder_);
  listLayout_->setContentsMargins(0, 0, 0, 0);
  listLayout_->setSpacing(static_cast<int>(u.h(6)));
  emptyText_ = new AppText(context_, {.text = tr.qtr("noSitesYet"),
                                      .style = kit::textTheme(context_).regular14,
                                      .color = kTextDim,
                                      .textAlign = Qt::AlignCenter});
  emptyText_->setObjectName("noSitesYet");
  // The message and the stretch stay in the layout for good; refresh inserts the site rows above
  // them.
  listLayout_->addWidget(emptyText_);
  listLayout_->addStretch(1);
  scroll->setWidget(listHolder_);
  column->addWidget(scroll, 1);

  auto* scaffold = new AppScaffold(
      context_, {.title = tr.qtr("domainRuleSet"), .body = body, .hasBackButton = true}, this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(scaffold);

  connect(controller_.get(), &DomainRuleController::changed, this, [this] { refresh(); });
  refresh();
}

// Defined here, where the controller's header is included, because destroying controller_ needs
// the complete type.
DomainRuleSetScreen::~DomainRuleSetScreen() = default;

// Builds the card with the on/off switch and the mode choice. It sets switch_, modeLabel_,
// modeButton_ and modeDescription_, and leaves their state and changing texts to refresh.
QWidget* DomainRuleSetScreen::buildHeaderPanel() {
  const auto& tr = context_.get<Translations>();
  auto& u = kit::units(context_);
  const auto theme = kit::textTheme(context_);
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(static_cast<int>(u.h(8)));

  // The switch shares its row with the title alone: the description below runs the whole width,
  // so no language's longer lines reach under the switch.
  auto* top = new QHBoxLayout;
  top->setSpacing(static_cast<int>(u.w(12)));
  auto* title = new AppText(
      context_, {.text = tr.qtr("activateRuleSet"), .style = theme.bold15, .color = kTextWhite});
  title->setObjectName("domainRulesTitle");
  title->setWordWrap(true);
  top->addWidget(title, 1);
  switch_ = new ToggleSwitch(kit::colors(context_).foregroundColor);
  switch_->setObjectName("domainRulesSwitch");
  // clicked is emitted for user action and not for setChecked, so the update in refresh does not
  // call back into the controller.
  connect(switch_, &QAbstractButton::clicked, this,
          [this](bool on) { controller_->setEnabled(on); });
  top->addWidget(switch_, 0, Qt::AlignVCenter);
  column->addLayout(top);
  auto* description = new AppText(
      context_, {.text = tr.qtr("domainRuleSetDes"), .style = theme.regular14, .color = kTextDim});
  description->setObjectName("domainRulesDescription");
  description->setWordWrap(true);
  column->addWidget(description);

  auto* divider = new QWidget;
  divider->setFixedHeight(1);
  divider->setStyleSheet("background: rgba(255,255,255,40);");
  column->addWidget(divider);

  auto* modeRow = new QHBoxLayout;
  modeRow->addWidget(
      new AppText(context_,
                  {.text = tr.qtr("stModeTitle"), .style = theme.bold15, .color = kTextWhite}),
      1);
  auto* modeInner = new QWidget;
  auto* modeInnerRow = new QHBoxLayout(modeInner);
  modeInnerRow->setContentsMargins(static_cast<int>(u.w(8)), 2, 2, 2);
  modeLabel_ = new AppText(context_, {.style = theme.regular14, .color = kTextWhite});
  modeInnerRow->addWidget(modeLabel_);
  auto* arrow = new GlyphButton(Glyph::arrowDown, kTextWhite, 18, 2);
  // The arrow is decoration: ignoring the mouse lets a tap on it reach the ripple card around it,
  // which opens the menu.
  arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
  modeInnerRow->addWidget(arrow);
  auto* modeButton = new AppCardRipple(context_, {.child = modeInner});
  modeButton->setObjectName("domainModeButton");
  modeButton->setOnTap([this] { openModeMenu(); });
  // Kept as a member because openModeMenu places the menu below it.
  modeButton_ = modeButton;
  modeRow->addWidget(modeButton_);
  column->addLayout(modeRow);

  modeDescription_ = new AppText(context_, {.style = theme.regular14, .color = kTextDim});
  modeDescription_->setObjectName("domainModeDescription");
  modeDescription_->setWordWrap(true);
  column->addWidget(modeDescription_);

  const int inset = static_cast<int>(u.r(15));
  return new AppCard(context_, {.child = content, .padding = QMargins(inset, inset, inset, inset)});
}

// Builds the input line with its add and more buttons. The bar is left to right in every language,
// to match the domains typed into it.
QWidget* DomainRuleSetScreen::buildAddBar() {
  auto& u = kit::units(context_);
  auto* bar = new QWidget;
  bar->setLayoutDirection(Qt::LeftToRight);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(static_cast<int>(u.w(6)));
  input_ = new QLineEdit;
  input_->setObjectName("domainInput");
  input_->setLayoutDirection(Qt::LeftToRight);
  input_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  input_->setPlaceholderText("example.com");
  input_->setFont(kit::font(kit::fonts(context_).appFont(), u.sp(14)));
  input_->setMinimumHeight(static_cast<int>(u.h(44)));
  input_->setStyleSheet(
      "QLineEdit { color: white; background: rgba(255,255,255,20); border: none;"
      " border-radius: 10px; padding: 0 10px; }");
  // The return key and the plus button share addCurrent, so both treat the input alike.
  connect(input_, &QLineEdit::returnPressed, this, [this] { addCurrent(); });
  row->addWidget(input_, 1);
  auto* plus = new GlyphButton(Glyph::plus, kTextWhite, 24, 8);
  plus->setObjectName("domainAddButton");
  connect(plus, &QAbstractButton::clicked, this, [this] { addCurrent(); });
  row->addWidget(plus);
  auto* more = new GlyphButton(Glyph::more, kTextWhite, 24, 8);
  more->setObjectName("domainMoreButton");
  connect(more, &QAbstractButton::clicked, this, [this] { openMoreMenu(); });
  row->addWidget(more);
  return bar;
}

// Builds one row without a parent; refresh puts it into listLayout_, which gives it one. The row
// depends on the domain alone, which is why refresh can reuse it for as long as the domain is
// listed.
QWidget* DomainRuleSetScreen::buildSiteRow(const std::string& domain) {
  auto& u = kit::units(context_);
  auto* row = new QWidget;
  row->setObjectName(qs("rule:" + domain));
  row->setLayoutDirection(Qt::LeftToRight);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(static_cast<int>(u.w(8)), 0, 0, 0);
  auto* globe = new GlyphButton(Glyph::globe, kTextDim, 20, 2);
  // The globe is only a picture, so it lets mouse events pass through to the row.
  globe->setAttribute(Qt::WA_TransparentForMouseEvents);
  layout->addWidget(globe);
  auto* label = new ElidedLabel(qs(domain));
  label->setFont(AppText::fontFor(context_, {.style = kit::textTheme(context_).regular14}));
  QPalette ink = label->palette();
  ink.setColor(QPalette::WindowText, kit::color(kTextWhite));
  label->setPalette(ink);
  label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // With the Ignored policy a long domain does not widen the row and push the delete button away;
  // the label takes the space left over, and the tooltip gives the full name.
  label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  label->setObjectName("ruleDomain");
  label->setLayoutDirection(Qt::LeftToRight);
  label->setToolTip(qs(domain));
  layout->addWidget(label, 1);
  auto* remove = new GlyphButton(Glyph::remove, kRed, 22, 8);
  remove->setObjectName("ruleDelete");
  // The domain is captured by value: the parameter refers to a rule in the controller's list,
  // which may be gone by the time of the click.
  connect(remove, &QAbstractButton::clicked, this, [this, domain] {
    controller_->removeDomain(DomainRule{domain, false, false});
  });
  layout->addWidget(remove);
  return row;
}

// Copies switch, mode and sites from the controller. Rows already built move from rows_ to kept,
// new domains get a new row, and what stays behind in rows_ is deleted.
void DomainRuleSetScreen::refresh() {
  const auto& tr = context_.get<Translations>();
  switch_->setChecked(controller_->isEnabled());
  const bool inclusive = controller_->isInclusive();
  modeLabel_->setAppText(tr.qtr(inclusive ? "stInclusive" : "stExclusive"));
  modeDescription_->setAppText(tr.qtr(inclusive ? "domainInclusiveDes" : "domainExclusiveDes"));

  // Rows are identified by their domain: keep the ones still listed, in the list's order.
  std::map<std::string, QWidget*> kept;
  // With rows for a and b and rules b and c, b moves to kept, c is built, and a remains in rows_
  // for deletion.
  for (const DomainRule& rule : controller_->rules) {
    auto found = rows_.find(rule.domain);
    if (found != rows_.end()) {
      kept.emplace(rule.domain, found->second);
      rows_.erase(found);
    } else if (!kept.count(rule.domain)) {
      kept.emplace(rule.domain, buildSiteRow(rule.domain));
    }
  }
  for (auto& [domain, row] : rows_) delete row;
  rows_ = std::move(kept);
  // Taking a widget out of the layout does not delete it. Reused rows are taken out first so that
  // they can go back in the rules' order, while rows_ itself is sorted by domain.
  for (auto& [domain, row] : rows_) listLayout_->removeWidget(row);
  int index = 0;
  // The loop above gave each rule's domain a row, so at() finds one. Counting from 0 places the
  // rows ahead of the empty message and the stretch.
  for (const DomainRule& rule : controller_->rules)
    listLayout_->insertWidget(index++, rows_.at(rule.domain));
  emptyText_->setVisible(controller_->rules.empty());
}

// Clears the field only after the controller reports the site as added; with another outcome the
// text stays, so the user can correct it.
void DomainRuleSetScreen::addCurrent() {
  if (controller_->addCurrent(input_->text().toStdString()) != DomainAddOutcome::added) return;
  input_->clear();
  input_->clearFocus();
}

// Asks before emptying the list, and does nothing when the context has no Dialogs service.
void DomainRuleSetScreen::confirmClear() {
  auto* dialogs = context_.find<Dialogs>();
  if (!dialogs) return;
  const auto& tr = context_.get<Translations>();
  // The callback needs the screen's own input and controller, and the screen may be closed while
  // the dialog is open. QPointer turns null when that happens, so the clearing is skipped and the
  // dialog still closes.
  QPointer<DomainRuleSetScreen> self(this);
  dialogs->showConfirmationDialog(
      tr.tr("clearSitesConfirm"), tr.tr("continueWord"),
      [self](DialogHandle& dialog) {
        if (self) {
          self->input_->clear();
          self->controller_->clearDomains();
        }
        dialog.close();
      },
      kit::fonts(context_).s14());
}

// Builds and opens the mode menu, replacing whichever menu was open before. The returned pointer
// is valid until either menu is opened again or the screen is destroyed.
QMenu* DomainRuleSetScreen::openModeMenu() {
  const auto& tr = context_.get<Translations>();
  delete menu_;
  menu_ = new QMenu(this);
  menu_->setObjectName("domainModeMenu");
  themeMenu(context_, *menu_, *this);
  // One word serves three uses: "Exclusive" makes the translation key "stExclusive", is stored as
  // the entry's data and is the value given to setRoutingMode.
  for (const char* mode : {"Exclusive", "Inclusive"}) {
    auto* action = menu_->addAction(tr.qtr(std::string("st") + mode));
    action->setData(QString(mode));
    connect(action, &QAction::triggered, this,
            [this, m = std::string(mode)] { controller_->setRoutingMode(m); });
  }
  // Called after the entries are added, because popupBelow measures the menu.
  popupBelow(context_, *menu_, *modeButton_);
  return menu_;
}

// Builds and opens the menu behind the more button, whose single entry leads to confirmClear and
// not straight to the deletion.
QMenu* DomainRuleSetScreen::openMoreMenu() {
  const auto& tr = context_.get<Translations>();
  delete menu_;
  menu_ = new QMenu(this);
  menu_->setObjectName("domainMoreMenu");
  themeMenu(context_, *menu_, *this);
  QPixmap bin(24, 24);
  // A new QPixmap has undefined contents, so it is cleared before the glyph is drawn on it.
  bin.fill(Qt::transparent);
  {
    // The inner block ends the painter before the pixmap is handed to QIcon; a pixmap should not
    // be copied while it is being painted on.
    QPainter p(&bin);
    p.setRenderHint(QPainter::Antialiasing);
    // fromRgba keeps the alpha byte of kRed, which the plain QColor constructor for a QRgb value
    // would ignore.
    paintGlyph(p, Glyph::remove, QRectF(0, 0, 24, 24), QColor::fromRgba(kRed));
  }
  auto* clear = menu_->addAction(QIcon(bin), tr.qtr("clearSitesList"));
  connect(clear, &QAction::triggered, this, [this] { confirmClear(); });
  // The button is not kept in a member, so it is found by the object name set in buildAddBar; the
  // two names must stay equal. Without a match the menu opens below the screen itself.
  auto* more = findChild<QWidget*>("domainMoreButton");
  popupBelow(context_, *menu_, more ? *more : *static_cast<QWidget*>(this));
  return menu_;
}

}  // namespace app

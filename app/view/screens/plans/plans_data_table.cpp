/*
 * Builds the plan table as a card with a fixed head above a scrolling list of rows. Head and row
 * texts come from the same cell() helper with equal stretch, so the three columns share the width
 * evenly. A click on a row or its checkbox runs the row's action, which passes the row's index to
 * the callback given to the table. The rows do not mark themselves from that action: the owner
 * answers by calling setSelectedIndex(), which updates every row.
 */
#include "app/view/screens/plans/plans_data_table.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/core/context.h"
#include "app/data/storage/shared_store.h"
#include "app/logic/controllers/account_controller.h"
#include "app/logic/controllers/account_display.h"
#include "app/view/l10n/translations.h"
#include "app/view/screens/plans/plan_texts.h"
#include "app/view/theme/app_fonts.h"
#include "app/view/theme/screen_util.h"
#include "app/view/widgets/app_card.h"
#include "app/view/widgets/kit_style.h"
#include "app/view/widgets/square_check_box.h"

namespace app {

namespace {

// Null when the response, its data or the active plan is absent. The pointer borrows from the
// controller's response and does not keep it alive, so use it at once and do not store it.
const ActivePlan* activePlan(Context& context) {
  const auto& dashboard = context.get<AccountController>().loginRp();
  if (!dashboard || !dashboard->data || !dashboard->data->activePlan) return nullptr;
  return &*dashboard->data->activePlan;
}

QLabel* cell(Context& context, const QString& text, QWidget* parent) {
  auto& u = kit::units(context);
  const auto style = kit::textTheme(context).regular14;
  auto* label = new QLabel(text, parent);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  label->setFont(kit::font(kit::fonts(context).families().appFont_nunito_bold, u.sp(style.size),
                           style.weight));
  label->setStyleSheet("color: white;");
  return label;
}

}  // namespace

PlansDataTableHeader::PlansDataTableHeader(Context& context, QWidget* parent) : QWidget(parent) {
  setObjectName("PlansDataTableHeader");
  auto& u = kit::units(context);
  const auto& tr = context.get<Translations>();
  const AccountDisplay display(context.get<SharedStore>(), context.get<UtilServices>());
  const ActivePlan* plan = activePlan(context);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  // The same width as the checkbox in PlansDataTableItem; change the two together.
  row->addSpacing(int(u.w(30)));
  const QString heads[] = {
      QString::fromStdString(planHeaderText(tr.tr("planTraffic"), display.getTrafficUnit(plan))),
      tr.qtr("planTime"),
      QString::fromStdString(planHeaderText(tr.tr("planPrice"), display.getPriceUnit(plan)))};
  for (const QString& head : heads) row->addWidget(cell(context, head, this), 1);
}

PlansDataTableItem::PlansDataTableItem(Context& context, const Plans& plan, bool selected,
                                       std::function<void()> onSelect, QWidget* parent)
    : QWidget(parent), onSelect_(std::move(onSelect)) {
  setObjectName("PlansDataTableItem");
  setCursor(Qt::PointingHandCursor);
  auto& u = kit::units(context);
  const std::string language = context.get<SharedStore>().getLanguage();
  const AccountDisplay display(context.get<SharedStore>(), context.get<UtilServices>());
  const auto schema = kit::colors(context);
  auto* row = new QHBoxLayout(this);
  const int inset = int(u.r(10));
  row->setContentsMargins(inset, inset, inset, inset);
  row->setSpacing(0);
  SquareCheckBox::Look look;
  // The tick takes the second gradient colour, or opaque black when the theme's gradient has fewer
  // than two.
  look.tick = schema.backgroundGradient.size() > 1 ? schema.backgroundGradient[1] : 0xFF000000;
  box_ = new SquareCheckBox(look, QSize(int(u.w(30)), int(u.w(30))), this);
  box_->setObjectName("planCheckBox");
  box_->setTicked(selected);
  // The checkbox is a button and handles its own clicks, so it needs this route to the action
  // beside mouseReleaseEvent().
  QObject::connect(box_, &QAbstractButton::clicked, this, [this] {
    if (onSelect_) onSelect_();
  });
  row->addWidget(box_);
  const std::string texts[] = {
      planTrafficText(plan, context.get<Translations>().tr("ultimate"), language),
      planTimeText(plan, display.getPlanPeriodUnit(plan), language), planPriceText(plan, language)};
  for (const auto& text : texts) {
    cells_.push_back(cell(context, QString::fromStdString(text), this));
    row->addWidget(cells_.back(), 1);
  }
}

void PlansDataTableItem::setSelected(bool selected) { box_->setTicked(selected); }
// The checkbox holds the only record of the row's selection; there is no separate flag to keep in
// step.
bool PlansDataTableItem::isSelected() const { return box_->ticked(); }

QStringList PlansDataTableItem::cellTexts() const {
  QStringList texts;
  for (const QLabel* c : cells_) texts << c->text();
  return texts;
}

// Qt sends the release to the widget that was pressed, even if the pointer has left it, so the
// rect test lets a user cancel by dragging off the row.
void PlansDataTableItem::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
      onSelect_)
    onSelect_();
}

// Reads the plans only while building, so the vector need not outlive the call. onSelect must hold
// a callable: each row receives a lambda wrapped around it, and the row's own test for an empty
// action sees just that lambda.
PlansDataTable::PlansDataTable(Context& context, const std::vector<Plans>& plans, int selectedIndex,
                               std::function<void(int)> onSelect, QWidget* parent)
    : QWidget(parent) {
  setObjectName("PlansDataTable");
  auto& u = kit::units(context);
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(new PlansDataTableHeader(context, content));
  column->addSpacing(int(u.h(15)));

  auto* list = new QWidget;
  list->setObjectName("plansRows");
  auto* rows = new QVBoxLayout(list);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  // The HexArgb form carries the divider colour's alpha into the style sheet.
  const QString divider =
      QStringLiteral("background: %1;")
          .arg(kit::color(kit::colors(context).dividerColor).name(QColor::HexArgb));
  for (std::size_t i = 0; i < plans.size(); ++i) {
    // Lines stand between rows, so three plans give two lines. They stay out of items_, which
    // keeps an item's position there equal to its plan's index.
    if (i > 0) {
      auto* line = new QWidget(list);
      line->setAttribute(Qt::WA_StyledBackground, true);
      line->setFixedHeight(1);
      line->setStyleSheet(divider);
      rows->addWidget(line);
    }
    const int index = int(i);
    auto* item = new PlansDataTableItem(
        context, plans[i], index == selectedIndex, [onSelect, index] { onSelect(index); }, list);
    rows->addWidget(item);
    items_.push_back(item);
  }
  // Takes up the spare height, so a short list stays at the top instead of spreading over the
  // viewport.
  rows->addStretch(1);
  auto* scroll = new QScrollArea;
  scroll->setObjectName("plansScroll");
  // The list follows the viewport's width; with no horizontal bar, long cell texts wrap instead of
  // running out of reach.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // QScrollArea::setWidget() switches on background filling for the list, so #plansRows is made
  // transparent here to let the card show through.
  scroll->setStyleSheet(
      "QScrollArea, #plansRows { background: transparent; }"
      "QScrollBar:vertical { background: transparent; width: 6px; margin: 0; }"
      "QScrollBar::handle:vertical { background: rgba(255, 255, 255, 45%); border-radius: 3px; "
      "min-height: 20px; }"
      "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
      "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }");
  scroll->viewport()->setAutoFillBackground(false);
  scroll->setWidget(list);
  column->addWidget(scroll, 1);

  AppCardArgs card;
  card.child = content;
  const int inset = 15;
  card.padding = QMargins(inset, inset, inset, inset);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new AppCard(context, std::move(card), this));
}

// At most one row ends up marked; an index that matches no row, such as -1, clears them all.
void PlansDataTable::setSelectedIndex(int index) {
  for (std::size_t i = 0; i < items_.size(); ++i) items_[i]->setSelected(int(i) == index);
}

}  // namespace app

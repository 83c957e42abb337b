/*
 * Builds the page of plans: a tab for each user count, a table of its plans below, and a button
 * that opens the renewal link. The plan groups are read once, in the constructor, so a later
 * change to them does not reach an open page. The tables share one selected index: a choice in one
 * of them goes to select(), and refresh() then hands the index to every table and shows or hides
 * the button.
 */
#include "app/view/screens/plans/plan_screen.h"

#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include "app/core/context.h"
#include "app/data/models/renew_link.h"
#include "app/data/storage/shared_store.h"
#include "app/logic/controllers/account_controller.h"
#include "app/view/l10n/translations.h"
#include "app/view/screens/plans/plan_texts.h"
#include "app/view/screens/plans/plans_data_table.h"
#include "app/view/theme/app_fonts.h"
#include "app/view/theme/screen_util.h"
#include "app/view/widgets/app_card.h"
#include "app/view/widgets/app_scaffold.h"
#include "app/view/widgets/inverse_elevated_button.h"
#include "app/view/widgets/kit_style.h"

namespace app {

PlanScreen::PlanScreen(Context& context, QWidget* parent) : QWidget(parent), context_(context) {
  setObjectName("PlanScreen");
  auto& u = kit::units(context);
  const auto& tr = context.get<Translations>();
  const std::string language = context.get<SharedStore>().getLanguage();
  const auto schema = kit::colors(context);
  const auto groups = context.get<AccountController>().getPlanListUsers();

  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addSpacing(int(u.h(40)));

  tabs_ = new QTabBar;
  tabs_->setObjectName("planTabs");
  tabs_->setExpanding(true);
  tabs_->setDrawBase(false);
  const auto style = kit::textTheme(context).bold14;
  tabs_->setFont(kit::font(kit::fonts(context).appFont(), u.sp(style.size), style.weight));
  // Text on the selected tab takes the first colour of the background gradient, or opaque black
  // when the gradient is empty. HexArgb writes alpha first, as in #ff000000, a form Qt style
  // sheets accept.
  const QString selectedText =
      kit::color(schema.backgroundGradient.empty() ? 0xFF000000 : schema.backgroundGradient[0])
          .name(QColor::HexArgb);
  tabs_->setStyleSheet(
      QStringLiteral("QTabBar::tab { background: transparent; color: white; border: none; "
                     "padding: 8px %1px; border-radius: %2px; }"
                     "QTabBar::tab:selected { background: %3; color: %4; }")
          .arg(int(u.w(5)))
          .arg(int(u.r(10)))
          .arg(kit::color(schema.sheetColor).name(QColor::HexArgb))
          .arg(selectedText));
  pages_ = new QStackedWidget;
  pages_->setObjectName("planPages");
  // Each pass adds one tab and one page, so the same index means the same group in both; the
  // connection below relies on that.
  for (const auto& [users, plans] : groups) {
    const std::string label = tr.plural("planTabBarTitle", users);
    tabs_->addTab(QString::fromStdString(label));
    auto* table = new PlansDataTable(context, plans, selectedIndex_, [this](int i) { select(i); });
    pages_->addWidget(table);
    tables_.push_back(table);
  }
  // Made after the loop without losing a change: the tab bar and the stack both start at index 0
  // by themselves once they have an entry.
  connect(tabs_, &QTabBar::currentChanged, pages_, &QStackedWidget::setCurrentIndex);
  AppCardArgs card;
  card.child = tabs_;
  const int inset = int(u.w(5));
  card.padding = QMargins(inset, inset, inset, inset);
  column->addWidget(new AppCard(context, std::move(card)));
  column->addSpacing(int(u.h(20)));
  column->addWidget(pages_, 1);
  column->addSpacing(int(u.h(20)));

  InverseElevatedButtonArgs pay;
  pay.text = tr.qtr("planPayment");
  // The login reply is looked up at the press, not when the page is built, and a null pointer is
  // passed if there is none. The reference to the context must stay valid as long as the button.
  pay.onPressed = [&context] {
    openRenewLink(context.get<AccountController>().loginRp()
                      ? &*context.get<AccountController>().loginRp()
                      : nullptr,
                  context.get<UtilServices>());
  };
  payment_ = new InverseElevatedButton(context, std::move(pay), body);
  payment_->setObjectName("planPaymentButton");
  column->addWidget(payment_);
  column->addSpacing(int(u.h(10)));

  AppScaffoldArgs args;
  args.title = tr.qtr("drawerRenewAccount");
  args.hasBackButton = true;
  args.body = body;
  // The payment button runs the whole width.
  args.clearOfEmergencyButton = true;
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new AppScaffold(context, std::move(args), this));
  // Comes last because it needs the tables and the payment button.
  refresh();
}

void PlanScreen::select(int index) {
  selectedIndex_ = index;
  refresh();
}

// An index of -1 means nothing is chosen. The button shows only when a plan is chosen and the
// login reply has a renewal link.
void PlanScreen::refresh() {
  for (auto* table : tables_) table->setSelectedIndex(selectedIndex_);
  payment_->setVisible(selectedIndex_ != -1 &&
                       isRenewLinkExist(context_.get<AccountController>().loginRp()
                                            ? &*context_.get<AccountController>().loginRp()
                                            : nullptr));
}

}  // namespace app

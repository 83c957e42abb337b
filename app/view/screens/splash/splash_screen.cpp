/*
 * Shows the splash page and keeps it in step with the stored data, while SplashScreenState decides
 * when to leave. Changes of the dashboard, the session requests or the state all lead to
 * rebuild(), which sets texts and visibility and then calls relayout(). The parts sit on body_
 * without a layout, so relayout() also runs on show and on resize. Taps on the enter card and the
 * clear-cache button go straight to the state.
 */
#include "app/view/screens/splash/splash_screen.h"

#include <QResizeEvent>
#include <QVBoxLayout>

#include "app/core/context.h"
#include "app/data/models/dashboard_values.h"
#include "app/data/storage/shared_store.h"
#include "app/logic/controllers/account_controller.h"
#include "app/logic/controllers/session_controller.h"
#include "app/view/l10n/translations.h"
#include "app/view/screens/splash/ball_clip_rotate_multiple.h"
#include "app/view/screens/splash/clear_cache_button.h"
#include "app/view/theme/screen_util.h"
#include "app/view/widgets/app_card.h"
#include "app/view/widgets/app_card_ripple.h"
#include "app/view/widgets/app_scaffold.h"
#include "app/view/widgets/app_text.h"
#include "app/view/widgets/kit_style.h"

namespace app {

namespace {

// Without a size the optional stays empty, and the choice is left to AppText.
AppTextArgs centred(const QString& text, std::optional<double> size = std::nullopt) {
  AppTextArgs args;
  args.text = text;
  args.fontSize = size;
  args.textAlign = Qt::AlignCenter;
  return args;
}

}  // namespace

SplashScreen::SplashScreen(Context& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx) {
  setObjectName(QStringLiteral("SplashScreen"));
  // The state comes first because the tap handlers and rebuild() below use it. It also gets this
  // widget, to reach the window through it.
  state_ = std::make_unique<SplashScreenState>(ctx_, this);
  auto& units = kit::units(ctx_);
  const auto colors = kit::colors(ctx_);

  body_ = new QWidget;
  body_->setObjectName(QStringLiteral("splashBody"));
  name_ = new AppText(ctx_, centred({}, units.sp(23)), body_);
  name_->setObjectName(QStringLiteral("splashAppName"));
  description_ = new AppText(ctx_, centred({}, units.sp(15)), body_);
  description_->setObjectName(QStringLiteral("splashDescription"));

  auto* enterText = new AppText(ctx_, centred(ctx_.get<Translations>().qtr("enterToApp")));
  AppCardArgs cardArgs;
  cardArgs.child = enterText;
  cardArgs.padding = QMargins(5, 5, 5, 5);
  cardArgs.height = qRound(units.h(30));
  cardArgs.width = qRound(units.w(120));
  auto* card = new AppCard(ctx_, cardArgs);
  AppCardRippleArgs rippleArgs;
  rippleArgs.child = card;
  rippleArgs.onTap = [this] { state_->tapEnterCard(); };
  enterCard_ = new AppCardRipple(ctx_, rippleArgs, body_);
  enterCard_->setObjectName(QStringLiteral("splashEnterCard"));

  indicator_ = new BallClipRotateMultiple(kit::color(colors.secondaryColor), 2, body_);
  // The second gradient colour is read only if there are at least two; otherwise the fixed colour
  // stands in, which avoids reading past the end.
  clearCache_ = new ClearCacheButton(
      kit::color(colors.foregroundColor),
      kit::color(colors.backgroundGradient.size() > 1 ? colors.backgroundGradient[1] : 0xFF3D2096),
      body_);
  connect(clearCache_, &QAbstractButton::clicked, this, [this] { state_->pressClearCache(); });

  AppScaffoldArgs frame;
  frame.body = body_;
  scaffold_ = new AppScaffold(ctx_, frame);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scaffold_);

  // All three connections name this as the receiver, so they end with the screen.
  connect(&ctx_.get<AccountController>(), &AccountController::dashboardChanged, this,
          [this] { rebuild(); });
  connect(&ctx_.get<SessionController>(), &SessionController::requestsChanged, this,
          [this] { rebuild(); });
  connect(state_.get(), &SplashScreenState::changed, this, [this] { rebuild(); });
  // The first pass is made by hand, as the signals tell only of later changes. Every widget must
  // exist by now, since rebuild() uses them without a null test.
  rebuild();
  // The first build schedules the decision.
  state_->firstBuild();
}

// state_ goes with the members, before the QWidget base deletes the child widgets, so nothing may
// use the state while the children are being destroyed.
SplashScreen::~SplashScreen() = default;

// The name's text comes from DashboardValues but its visibility from the stored name, so both
// sources count. The description also decides whether the enter card shows. relayout() comes last
// because hidden parts take no room in the column.
void SplashScreen::rebuild() {
  auto& store = ctx_.get<SharedStore>();
  const bool hasName = !store.getAppName().empty();
  const std::string description = store.getAppDescription();
  name_->setAppText(QString::fromStdString(ctx_.get<DashboardValues>().currentAppName));
  name_->setVisible(hasName);
  description_->setAppText(QString::fromStdString(description));
  description_->setVisible(!description.empty());
  enterCard_->setVisible(!description.empty());
  clearCache_->setVisible(state_->showClearCacheButton());
  relayout();
}

// isVisible() is false for the children until the screen itself is shown, so the pass made in the
// constructor skips the name and the description. This one places them.
void SplashScreen::showEvent(QShowEvent*) { relayout(); }

void SplashScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  relayout();
}

void SplashScreen::relayout() {
  auto& units = kit::units(ctx_);
  const QSize box = body_->size();
  const int width = box.width();
  // The column starts at the window height over 2.2 height units.
  const double windowHeight = units.h(units.designSize().height());
  double y = windowHeight / units.h(2.2);
  // The cap holds the start of the column within the body: a start of 360 in a body 300 high
  // becomes 300.
  y = std::min<double>(y, box.height());
  // A hidden name adds no height, though the gap after it stays. Taking the larger value also
  // covers a heightForWidth() of -1, Qt's answer for a widget that has none.
  if (name_->isVisible()) {
    const int h = name_->heightForWidth(width);
    name_->setGeometry(0, qRound(y), width, std::max(h, name_->sizeHint().height()));
    y += name_->height();
  }
  y += units.h(20);
  // The enter card is placed in this branch too, because rebuild() shows it exactly when there is
  // a description.
  if (description_->isVisible()) {
    const int h = description_->heightForWidth(width);
    description_->setGeometry(0, qRound(y), width, std::max(h, description_->sizeHint().height()));
    y += description_->height() + units.h(20);
    const QSize card(qRound(units.w(120)), qRound(units.h(30)));
    enterCard_->setGeometry((width - card.width()) / 2, qRound(y), card.width(), card.height());
  }
  const int side = 90;
  // Centred, with h(40) left below: in a body 400 wide the 90 px square starts at x = 155.
  indicator_->setGeometry((width - side) / 2, box.height() - qRound(units.h(40)) - side, side,
                          side);
  const int fab = qRound(units.r(56));
  // The button keeps 20 px to the right and bottom edges: 56 px in a body 400 wide starts at x =
  // 324.
  clearCache_->setGeometry(width - 20 - fab, box.height() - 20 - fab, fab, fab);
  // In a narrow body the button can overlap the indicator: at 200 wide they span 124 to 180 and 55
  // to 145. Raising it keeps it on top.
  clearCache_->raise();
}

}  // namespace app

/*
 * Builds the whole update offer once, in the constructor, from the update that AccountController
 * holds at that moment: heading, version text, scrolling notes and a button for each address
 * present. The optional flag picks the texts and the top space and decides whether a skip button
 * exists; keyPressEvent and showEvent then test `skip_`, not the flag. The destructor marks the
 * screen as closed at once and leaves the call to AccountController to the scheduler, a second
 * later.
 */
#include "app/view/screens/update/update_screen.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "app/core/config/api_environment.h"
#include "app/core/context.h"
#include "app/core/time/scheduler.h"
#include "app/core/utils/number_text.h"
#include "app/core/utils/util_services.h"
#include "app/logic/controllers/account_controller.h"
#include "app/logic/ui/ui_services.h"
#include "app/view/l10n/translations.h"
#include "app/view/routes/route_names.h"
#include "app/view/screens/update/release_note_text.h"
#include "app/view/screens/update/update_rules.h"
#include "app/view/screens/update/update_screen_closed.h"
#include "app/view/shell/emergency_connect.h"
#include "app/view/shell/emergency_connect_button.h"
#include "app/view/theme/app_fonts.h"
#include "app/view/theme/screen_util.h"
#include "app/view/widgets/app_scaffold.h"
#include "app/view/widgets/inverse_elevated_button.h"
#include "app/view/widgets/kit_style.h"

namespace app {

namespace {

// Hands an address to the system's handler; a failure is ignored without a message.
void openAddress(Context& context, const std::string& address) {
  // Strict parsing refuses a malformed address instead of repairing it; an empty one counts as
  // invalid too.
  const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
  if (!url.isValid()) return;
  const auto& open = context.get<UtilServices>().openUrl;
  // `openUrl` is a function slot that can be empty; a press then does nothing.
  if (open) open(url);
}

}  // namespace

UpdateScreen::UpdateScreen(Context& context, QWidget* parent) : QWidget(parent), context_(context) {
  setObjectName("UpdateScreen");
  auto& u = kit::units(context);
  const auto text = kit::textTheme(context);
  const std::string family = kit::fonts(context).appFont();
  const auto& tr = context.get<Translations>();
  // With no update at hand a default one stands in, so the code below reads its fields without a
  // check.
  const AppUpdateRp update =
      context.get<AccountController>().availableUpdate().value_or(AppUpdateRp{});
  optional_ = update.isOptional;

  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  topSpace_ = int(u.h(optional_ ? 40 : 80));
  column->addSpacing(topSpace_);

  auto* heading = new QLabel(tr.upper(tr.qtr(optional_ ? "newUpdate" : "newForceUpdate")), body);
  heading->setObjectName("updateHeading");
  heading->setAlignment(Qt::AlignCenter);
  heading->setWordWrap(true);
  heading->setFont(kit::font(family, u.sp(text.semiBold25.size), text.semiBold25.weight));
  column->addWidget(heading);
  column->addSpacing(int(u.h(30)));

  // The version numbers in the language's digits, as the drawer and about write them.
  const std::string running = toSpecificLanguage(
      context.get<ApiEnvironment>().currentAppVersion.toStdString(), tr.language());
  const std::string offered = toSpecificLanguage(update.version.value_or(""), tr.language());
  // The running version goes in first, the offered one second; both texts have to use that order.
  auto* description =
      new QLabel(QString::fromStdString(tr.tr(optional_ ? "optionalUpdateDes" : "requiredUpdateDes",
                                              {running, offered})),
                 body);
  description->setObjectName("updateDescription");
  description->setAlignment(Qt::AlignCenter);
  description->setWordWrap(true);
  description->setFont(kit::font(family, u.sp(text.regular15.size), text.regular15.weight));
  column->addWidget(description);
  column->addSpacing(int(u.h(30)));

  // The release notes, one row each: a white square, 8 w, the note.
  auto* list = new QWidget;
  list->setObjectName("updateNotes");
  auto* rows = new QVBoxLayout(list);
  rows->setContentsMargins(int(u.w(30)), int(u.h(10)), int(u.w(30)), int(u.h(10)));
  rows->setSpacing(int(u.h(4)));
  for (const std::string& note : splitReleaseNotes(update.description)) {
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    auto* square = new QWidget(list);
    square->setObjectName("noteSquare");
    square->setAttribute(Qt::WA_StyledBackground, true);
    square->setStyleSheet("background: white;");
    // At least 1 pixel: a scaled 3 w below 1 would be cut to 0 and the square would vanish.
    const int side = std::max(1, int(u.w(3)));
    square->setFixedSize(side, side);
    auto* label = new ReleaseNoteText(QString::fromStdString(note), 3, list);
    label->setObjectName("updateNote");
    label->setFont(kit::font(family, u.sp(text.regular14.size), text.regular14.weight));
    // Measured after setFont, as the metrics follow the label's font.
    const int lineHeight = label->fontMetrics().lineSpacing();
    auto* squareHolder = new QVBoxLayout;
    // Centres the square on the note's first line: a line spacing of 20 and a side of 4 put (20 -
    // 4) / 2 = 8 above it. The stretch below holds it there when the note wraps.
    squareHolder->setContentsMargins(0, (lineHeight - side) / 2, 0, 0);
    squareHolder->addWidget(square);
    squareHolder->addStretch(1);
    row->addLayout(squareHolder);
    row->addSpacing(int(u.w(8)));
    row->addWidget(label, 1);
    rows->addLayout(row);
    notes_.push_back(label);
  }
  // Takes the spare height, so that a few short notes stay together at the top.
  rows->addStretch(1);
  auto* scroll = new QScrollArea;
  scroll->setObjectName("updateNotesScroll");
  // The list follows the viewport's width, which is what makes the notes wrap instead of running
  // on sideways.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The id selector has to match the object name given to `list` above.
  scroll->setStyleSheet("QScrollArea, #updateNotes { background: transparent; }");
  scroll->viewport()->setAutoFillBackground(false);
  scroll->setWidget(list);
  // The one stretching item in the column: the notes get the height left over and scroll when it
  // is too little.
  column->addWidget(scroll, 1);

  auto* divider = new QWidget(body);
  divider->setObjectName("updateDivider");
  divider->setAttribute(Qt::WA_StyledBackground, true);
  divider->setFixedHeight(1);
  divider->setStyleSheet(
      QStringLiteral("background: %1;")
          .arg(kit::color(kit::colors(context).dividerColor).name(QColor::HexArgb)));
  column->addWidget(divider);

  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(0, int(u.h(30)), 0, int(u.h(30)));
  buttons->setSpacing(0);
  if (update.directUrl) {
    InverseElevatedButtonArgs args;
    args.text = tr.qtr("directDownload");
    // The address is copied into the lambda because `update` ends with the constructor; the
    // Context is held by reference and has to outlive the button.
    args.onPressed = [&context, url = *update.directUrl] { openAddress(context, url); };
    direct_ = new InverseElevatedButton(context, std::move(args), body);
    direct_->setObjectName("updateDirectButton");
    buttons->addWidget(direct_, 1);
  }
  // The space only parts two buttons: one alone fills the row, centred under the notes.
  if (update.directUrl && update.storeUrl) buttons->addSpacing(int(u.w(10)));
  if (update.storeUrl) {
    InverseElevatedButtonArgs args;
    args.text = tr.qtr("appStore");
    args.onPressed = [&context, url = *update.storeUrl] { openAddress(context, url); };
    store_ = new InverseElevatedButton(context, std::move(args), body);
    store_->setObjectName("updateStoreButton");
    // As wide as the other: a longer word ("Tienda de apps") is not cut.
    buttons->addWidget(store_, 1);
  }
  column->addLayout(buttons);

  AppScaffoldArgs args;
  args.body = body;
  args.padding = QMargins(int(u.w(25)), 0, int(u.w(25)), 0);
  if (optional_) {
    auto* skip = new QPushButton(tr.qtr("updateSkip"));
    skip->setObjectName("updateSkipButton");
    skip->setFlat(true);
    skip->setCursor(Qt::PointingHandCursor);
    skip->setFont(kit::font(family, u.sp(text.bold14.size), text.bold14.weight));
    skip->setStyleSheet(
        "QPushButton { color: white; background: transparent; border: none; padding: 0 8px; }");
    // Captures only the Context, so the handler does not depend on this screen while the navigator
    // changes routes.
    QObject::connect(skip, &QPushButton::clicked, skip,
                     [&context] { context.get<Navigator>().offAllNamed(routes::kHome); });
    // Set only for an optional update: a null `skip_` is how the event handlers recognise a forced
    // one.
    skip_ = skip;
    args.action = skip;
  }
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* scaffold = new AppScaffold(context, std::move(args), this);
  layout->addWidget(scaffold);
  // The frame floats the emergency button 16 from its bottom and end edges: the buttons end 8
  // before it.
  if (context.get<EmergencyConnect>().visible() && scaffold->emergencyButton()) {
    // The body already ends 25 w before the edge, so that part is taken off. Unscaled, with a
    // button 56 wide: 16 + 56 + 8 - 25 = 55. The lower bound keeps the margin from going negative.
    const int clearance = std::max(
        0, 16 + scaffold->emergencyButton()->sizeHint().width() + int(u.w(8)) - int(u.w(25)));
    // The end edge is the left one in a right-to-left layout, and the margins are given as left
    // and right, so the clearance changes sides.
    const bool rtl = kit::isRtl(*this);
    buttons->setContentsMargins(rtl ? clearance : 0, int(u.h(30)), rtl ? 0 : clearance,
                                int(u.h(30)));
  }
}

void UpdateScreen::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && skip_) {
    event->accept();
    skip_->click();
    return;
  }
  // Other keys, and Escape on a forced update, get the default handling.
  QWidget::keyPressEvent(event);
}

void UpdateScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Key events go to the focused widget, so without this Escape might never reach keyPressEvent. A
  // button of this screen that already has the focus keeps it.
  if (skip_ && !isAncestorOf(window()->focusWidget())) setFocus(Qt::OtherFocusReason);
}

UpdateScreen::~UpdateScreen() {
  // Marked before the delayed call is scheduled, so whatever reacts to that call finds the mark
  // set.
  markUpdateScreenClosed(context_);
  // A home screen shown by then rebuilds and shows the in-app notifications it held back.
  QPointer<AccountController> account(context_.find<AccountController>());
  // The screen is gone when the call runs, so the lambda holds only the guarded controller
  // pointer, which turns null if the controller is destroyed first. Without a scheduler the
  // announcement is left out.
  if (auto* scheduler = context_.find<Scheduler>())
    scheduler->callAfter(std::chrono::milliseconds(1000), [account] {
      if (account) account->updateOfferClosed();
    });
}

}  // namespace app

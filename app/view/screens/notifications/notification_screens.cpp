/*
 * Shows the inbox and a single message, both fed from NotificationController. Each of the two
 * screens fills itself at the end of its constructor and again whenever the controller emits
 * changed. A tap on a card stores its message in the controller's `notifications` member, has it
 * marked as read and then opens the detail page, which reads that member, so the member must be
 * set before the navigation. Cards are reused by position, so one card can show different messages
 * over its life.
 */
#include "app/view/screens/notifications/notification_screens.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/core/context.h"
#include "app/core/time/scheduler.h"
#include "app/data/storage/shared_store.h"
#include "app/logic/controllers/notification_controller.h"
#include "app/logic/ui/ui_services.h"
#include "app/view/l10n/bidi_text.h"
#include "app/view/l10n/tr_key.h"
#include "app/view/routes/route_names.h"
#include "app/view/screens/notifications/inbox_texts.h"
#include "app/view/theme/app_fonts.h"
#include "app/view/theme/pixels.h"
#include "app/view/theme/screen_util.h"
#include "app/view/widgets/app_card.h"
#include "app/view/widgets/app_scaffold.h"
#include "app/view/widgets/glyph_picture.h"
#include "app/view/widgets/kit_style.h"
#include "app/view/widgets/spinner_view.h"
#include "app/view/widgets/start_alignment.h"
#include "app/view/widgets/text_color.h"

namespace app {

namespace {

QFont textFont(Context& context, double size, int weight) {
  return kit::font(kit::fonts(context).appFont(), size, weight);
}

// In the language's reading direction: in Persian the time, written first, stands at the right.
std::string dateLine(Context& context, const Notifications& item) {
  const std::string language = context.get<SharedStore>().getLanguage();
  // The current time comes from Scheduler and shows up only when the message has no creation time.
  return lineForLanguage(
      notificationDateLine(item.createdAt, language, context.get<Scheduler>().now()), language);
}

// Returns the scroll area without a parent, so the caller has to place it; the area owns
// `content`. The content follows the width of the viewport, so word-wrapped labels break their
// lines there, which matters because the horizontal bar is off.
QWidget* scrolling(QWidget* content) {
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The second selector reaches two levels down, past the viewport to the content widget, so that
  // what lies behind the area shows through.
  scroll->setStyleSheet(
      QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  scroll->setWidget(content);
  return scroll;
}

}  // namespace

// Builds the entry once; refresh() comes last because it writes to the icon, the labels and the
// badge created here.
NotificationCard::NotificationCard(Context& context, Notifications item, QWidget* parent)
    : QWidget(parent), context_(context), item_(std::move(item)) {
  setObjectName(QStringLiteral("NotificationCard"));
  setCursor(Qt::PointingHandCursor);
  auto& units = kit::units(context_);
  auto& fonts = kit::fonts(context_);
  setFixedHeight(visiblePixels(units.h(100)));
  auto* content = new QWidget;
  auto* row = new QHBoxLayout(content);
  row->setContentsMargins(visiblePixels(units.w(15)), 0, visiblePixels(units.w(15)), 0);
  row->setSpacing(visiblePixels(units.w(15)));
  icon_ = new GlyphPicture(QString(), QSize(visiblePixels(units.r(35)), visiblePixels(units.r(35))),
                           content);
  row->addWidget(icon_);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(visiblePixels(units.h(4)));
  // This stretch and the one after the date centre the two lines vertically.
  texts->addStretch(1);
  title_ = new QLabel(content);
  title_->setObjectName(QStringLiteral("notificationTitle"));
  // The title comes from the message, so markup in it is shown as written and not interpreted.
  title_->setTextFormat(Qt::PlainText);
  title_->setFont(textFont(context_, fonts.size(16), 600));
  texts->addWidget(title_);
  date_ = new QLabel(content);
  date_->setObjectName(QStringLiteral("notificationDate"));
  date_->setFont(textFont(context_, fonts.size(12), 400));
  setTextColor(date_, QColor(0x94, 0x94, 0x94));
  texts->addWidget(date_);
  texts->addStretch(1);
  // A Latin title and the date line stand at the start side of the card, under each other.
  alignToStart(*title_);
  alignToStart(*date_);
  row->addLayout(texts, 1);
  auto* card = new AppCard(context_, {.child = content});
  // The card and everything in it let mouse events through, so a press anywhere on the entry
  // reaches the handlers of NotificationCard.
  card->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* outer = new QVBoxLayout(this);
  // The top margin is the gap between entries, since the list layout has no spacing. It counts
  // towards the fixed height: of 100 pixels, 85 are left for the card.
  outer->setContentsMargins(20, 15, 20, 0);
  outer->addWidget(card);

  // A direct child outside the layouts, so that placeBadge() can lay it over the corner of the
  // card.
  badge_ = new QLabel(QStringLiteral("NEW"), this);
  badge_->setObjectName(QStringLiteral("newBadge"));
  badge_->setFont(textFont(context_, fonts.size(10), 700));
  badge_->setStyleSheet(
      QStringLiteral("QLabel { color: white; background: #D32F2F; border-radius: %1px;"
                     " padding: %2px %3px; }")
          .arg(visiblePixels(units.r(5)))
          .arg(visiblePixels(units.h(3)))
          .arg(visiblePixels(units.w(8))));
  badge_->setAttribute(Qt::WA_TransparentForMouseEvents);
  refresh();
}

void NotificationCard::setItem(Notifications item) {
  item_ = std::move(item);
  refresh();
}

// Sets every part for both the read and the unread case, because a reused card may have shown a
// message in the other state before.
void NotificationCard::refresh() {
  const bool unread = isUnread(item_);
  icon_->setAsset(unread ? QStringLiteral("assets/images/new_mail.svg")
                         : QStringLiteral("assets/images/readed_mail.svg"));
  icon_->setTint(unread ? std::optional<QColor>(QColor(0xFF, 0xC7, 0x00)) : std::nullopt);
  title_->setText(QString::fromStdString(item_.title.value_or("")));
  // The colour of a read title is taken from the card's palette, so it does not depend on the
  // colour the title was given last.
  setTextColor(title_, unread ? QColor(0xFF, 0xC7, 0x00) : palette().color(QPalette::WindowText));
  date_->setText(QString::fromStdString(dateLine(context_, item_)));
  badge_->setVisible(unread);
  placeBadge();
}

// Runs on every refresh and every resize, because the position depends on the width of the entry,
// the size of the badge and the layout direction. adjustSize() comes first, since the new badge
// width enters the calculation.
void NotificationCard::placeBadge() {
  // Over the top end corner of the entry, 5 from the top and 5 from the end.
  badge_->adjustSize();
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  // In an entry 300 wide a badge of 40 starts at 255 and ends at 295; right to left it starts at
  // 5.
  badge_->move(rtl ? 5 : width() - badge_->width() - 5, 5);
  badge_->raise();
}

void NotificationCard::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeBadge();
}

// Accepting the press makes this widget the mouse grabber, so the matching release arrives here
// too.
void NotificationCard::mousePressEvent(QMouseEvent* event) { event->accept(); }

void NotificationCard::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  // The release is delivered even when the pointer has left the card; lifting it outside cancels
  // the tap.
  if (rect().contains(event->position().toPoint())) open();
}

// The message is stored before the navigation because MessageDetailScreen reads it from the
// controller. Without a Navigator it is still stored and marked, and no page opens.
void NotificationCard::open() {
  auto& controller = context_.get<NotificationController>();
  controller.notifications = item_;
  controller.markNotificationAsRead(item_);
  if (auto* navigator = context_.find<Navigator>()) navigator->toNamed(routes::kMessagesDetail);
}

// Creates the three views of the inbox once and keeps them in a stack; refresh() only switches
// between them and updates the cards.
NotificationScreen::NotificationScreen(Context& context, QWidget* parent)
    : QWidget(parent), context_(context) {
  setObjectName(QStringLiteral("NotificationScreen"));
  auto& units = kit::units(context_);
  states_ = new QStackedWidget;
  states_->setObjectName(QStringLiteral("inboxStates"));

  spinner_ = new QWidget;
  spinner_->setObjectName(QStringLiteral("inboxSpinner"));
  auto* spinnerLayout = new QVBoxLayout(spinner_);
  spinnerLayout->addWidget(new SpinnerView(visiblePixels(units.r(30)), Qt::white), 0,
                           Qt::AlignCenter);
  states_->addWidget(spinner_);

  empty_ = new QWidget;
  empty_->setObjectName(QStringLiteral("inboxEmpty"));
  auto* emptyLayout = new QVBoxLayout(empty_);
  emptyLayout->addStretch(1);
  emptyLayout->addWidget(
      new GlyphPicture(QStringLiteral("assets/images/empty_inbox.png"), QSize(120, 120)), 0,
      Qt::AlignHCenter);
  emptyLayout->addSpacing(visiblePixels(units.h(30)));
  auto* emptyText = new QLabel(trKey(context_, "yourInboxIsEmpty"));
  emptyText->setObjectName(QStringLiteral("yourInboxIsEmpty"));
  const auto text = kit::textTheme(context_);
  emptyText->setFont(textFont(context_, text.regular16.size, text.regular16.weight));
  emptyLayout->addWidget(emptyText, 0, Qt::AlignHCenter);
  emptyLayout->addStretch(1);
  states_->addWidget(empty_);

  auto* cards = new QWidget;
  listLayout_ = new QVBoxLayout(cards);
  listLayout_->setContentsMargins(0, 0, 0, 0);
  listLayout_->setSpacing(0);
  // This stretch stays the last item of the layout and holds a short list at the top.
  listLayout_->addStretch(1);
  list_ = scrolling(cards);
  list_->setObjectName(QStringLiteral("inboxList"));
  states_->addWidget(list_);

  auto* scaffold = new AppScaffold(context_, {.title = trKey(context_, "inbox"),
                                              .body = states_,
                                              .hasBackButton = true,
                                              .padding = QMargins(0, 0, 0, 0)});
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scaffold);
  // With `this` as the context object Qt drops the connection when the screen is destroyed, so the
  // lambda cannot run on a dead screen.
  connect(&context_.get<NotificationController>(), &NotificationController::changed, this,
          [this] { refresh(); });
  refresh();
}

// When the spinner or the empty view is shown, the cards stay as they are, hidden, and are reused
// by the next list.
void NotificationScreen::refresh() {
  const auto& controller = context_.get<NotificationController>();
  const InboxBody body =
      inboxBodyFor(controller.notificationListStatus, controller.notificationList);
  states_->setCurrentWidget(body == InboxBody::spinner ? spinner_
                            : body == InboxBody::empty ? empty_
                                                       : list_);
  if (body != InboxBody::list) return;
  // Both dereferences hold because inboxBodyFor() returns list only when the list and its
  // notifications are present.
  const auto& items = *controller.notificationList->notifications;
  // The existing cards take the new items; extra cards go, missing ones are added.
  while (cards_.size() > items.size()) {
    // Deleting a widget also takes it out of listLayout_, so only the vector needs popping. Going
    // from 5 cards to 3 items removes the last two.
    delete cards_.back();
    cards_.pop_back();
  }
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i < cards_.size()) {
      cards_[i]->setItem(items[i]);
    } else {
      auto* card = new NotificationCard(context_, items[i]);
      // Here i equals the number of existing cards, so the new one lands just before the stretch:
      // with 2 cards and 4 items they go in at 2 and 3.
      listLayout_->insertWidget(static_cast<int>(i), card);
      cards_.push_back(card);
    }
  }
}

// Puts the title, date, divider and body in one scrolling column inside a card, so a long message
// scrolls under a fixed page title.
MessageDetailScreen::MessageDetailScreen(Context& context, QWidget* parent)
    : QWidget(parent), context_(context) {
  setObjectName(QStringLiteral("MessageDetailScreen"));
  auto& units = kit::units(context_);
  const auto text = kit::textTheme(context_);
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(20, 20, 20, 20);
  column->setSpacing(0);
  title_ = new QLabel;
  title_->setObjectName(QStringLiteral("messageTitle"));
  title_->setTextFormat(Qt::PlainText);
  title_->setWordWrap(true);
  title_->setAlignment(Qt::AlignCenter);
  title_->setFont(textFont(context_, text.bold16.size, text.bold16.weight));
  column->addWidget(title_);
  column->addSpacing(visiblePixels(units.h(15)));
  date_ = new QLabel;
  date_->setObjectName(QStringLiteral("messageDate"));
  date_->setAlignment(Qt::AlignCenter);
  date_->setFont(textFont(context_, text.regular14.size, text.regular14.weight));
  setTextColor(date_, QColor(0x94, 0x94, 0x94));
  column->addWidget(date_);
  column->addSpacing(visiblePixels(units.h(15)));
  auto* divider = new QFrame;
  divider->setFrameShape(QFrame::HLine);
  divider->setFixedHeight(1);
  divider->setStyleSheet(QStringLiteral("background: rgba(255,255,255,50); border: none;"));
  column->addWidget(divider);
  column->addSpacing(visiblePixels(units.h(15)));
  body_ = new QLabel;
  body_->setObjectName(QStringLiteral("messageBody"));
  body_->setTextFormat(Qt::PlainText);
  body_->setWordWrap(true);
  body_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  body_->setFont(textFont(context_, text.regular14.size, text.regular14.weight));
  column->addWidget(body_);
  // Keeps a short message at the top of the card.
  column->addStretch(1);

  auto* holder = new QWidget;
  auto* holderLayout = new QVBoxLayout(holder);
  holderLayout->setContentsMargins(0, visiblePixels(units.h(30)), 0, 0);
  holderLayout->addWidget(new AppCard(context_, {.child = scrolling(content)}), 1);

  auto* scaffold = new AppScaffold(
      context_, {.title = trKey(context_, "inbox"), .body = holder, .hasBackButton = true});
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scaffold);
  connect(&context_.get<NotificationController>(), &NotificationController::changed, this,
          [this] { refresh(); });
  refresh();
}

// With no message stored in the controller, a default one stands in: title and body are empty and
// the date line shows the current time.
void MessageDetailScreen::refresh() {
  const auto& item = context_.get<NotificationController>().notifications;
  const Notifications shown = item.value_or(Notifications{});
  title_->setText(QString::fromStdString(shown.title.value_or("")));
  date_->setText(QString::fromStdString(dateLine(context_, shown)));
  body_->setText(QString::fromStdString(shown.body.value_or("")));
}

}  // namespace app

/*
 * Shows the selected protocol's countries as a scrolling list of cards, with widgets only for the
 * headers and rows in view. groups_ holds each country's open state, heights and positions, while
 * made_ maps a {group, row} key to its live widget, row -1 being the header. sync() brings both in
 * line with the controller's list, relayout() turns measured or estimated heights into positions,
 * and place() makes, measures, moves and drops widgets for the current scroll value. The cards are
 * not widgets: paintEvent() draws them from the same positions. The list stays empty until sync()
 * is first called.
 */
#include "app/view/screens/servers/server_group_list.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolButton>
#include <QVariantAnimation>
#include <QWidgetItem>
#include <algorithm>
#include <optional>

#include "app/core/context.h"
#include "app/core/utils/detached_task.h"
#include "app/data/storage/shared_store.h"
#include "app/data/storage/stored_settings_helpers.h"
#include "app/logic/controllers/fast_connect_controller.h"
#include "app/logic/controllers/server_selection_controller.h"
#include "app/view/diagnostics/painted_texts.h"
#include "app/view/l10n/bidi_text.h"
#include "app/view/l10n/tr_key.h"
#include "app/view/screens/servers/server_rules.h"
#include "app/view/screens/servers/server_screen.h"
#include "app/view/screens/servers/server_views.h"
#include "app/view/theme/app_fonts.h"
#include "app/view/theme/pixels.h"
#include "app/view/theme/screen_util.h"
#include "app/view/widgets/app_arrow.h"
#include "app/view/widgets/app_card_ripple.h"
#include "app/view/widgets/glyph_picture.h"
#include "app/view/widgets/kit_style.h"

namespace app {

namespace {

// What a header keeps of its country. sync() compares headers by this copy, so a change in the
// servers alone does not rebuild the header, and the server list is not copied.
CountryServices withoutServers(const CountryServices& group) {
  CountryServices header;
  header.id = group.id;
  header.code = group.code;
  header.name = group.name;
  header.icon = group.icon;
  header.iconPath = group.iconPath;
  header.countryNameTranslations = group.countryNameTranslations;
  return header;
}

// The card's inner margins, the gap under a card, and the room above an open group's divider.
struct Metrics {
  // Built anew wherever it is needed, so a change of the screen units shows at the next layout.
  explicit Metrics(Context& context) {
    auto& units = kit::units(context);
    padX = visiblePixels(units.w(12));
    padY = visiblePixels(units.h(10));
    gap = visiblePixels(units.h(10));
    dividerGap = visiblePixels(units.h(6));
  }
  int padX, padY, gap, dividerGap;
};

}  // namespace

ServerGroupHeader::ServerGroupHeader(Context& context, CountryServices group, bool expanded,
                                     std::function<void()> onTap, std::function<void()> onPing,
                                     QWidget* parent)
    : QWidget(parent), group_(std::move(group)), turn_(new QVariantAnimation(this)) {
  auto& units = kit::units(context);
  auto& fonts = kit::fonts(context);
  auto* header = new QWidget;
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(0, 0, 0, 0);
  headerRow->setSpacing(visiblePixels(units.w(10)));
  headerRow->addWidget(
      makeNetworkImage(context, QString::fromStdString(group_.iconPath.value_or("")),
                       QSize(visiblePixels(units.r(28)), visiblePixels(units.r(20))), header));
  // A label lines its text up by the text's own direction, so a Latin name from the "en" entry
  // would stand at the far side from its flag in Persian and Arabic: the line opens in the
  // language's direction and the name keeps its own inside it.
  const std::string language = context.get<SharedStore>().getLanguage();
  // Reads the member, since the constructor's parameter has already been moved from.
  const std::string name = context.get<ServerSelectionController>().getCountryName(&group_);
  auto* title = new QLabel(
      QString::fromStdString(lineForLanguage(nameForLanguage(name, language), language)), header);
  title->setObjectName(QStringLiteral("groupTitle"));
  markAsName(*title);
  title->setFont(kit::font(fonts.families().appFont_sora_regular, fonts.s17(), 600));
  headerRow->addWidget(title, 1);
  auto* ping = new QToolButton(header);
  ping->setObjectName(QStringLiteral("groupPingButton"));
  ping->setToolTip(trKey(context, "ping"));
  ping->setAutoRaise(true);
  ping->setCursor(Qt::PointingHandCursor);
  ping->setFixedSize(visiblePixels(units.r(30)), visiblePixels(units.r(30)));
  auto* pingPicture =
      new GlyphPicture(QStringLiteral("assets/images/ic_ping.svg"),
                       QSize(visiblePixels(units.r(20)), visiblePixels(units.r(20))), ping);
  pingPicture->setTint(QColor(Qt::white));
  // The picture has no layout in the button and is centred by hand: a 20 pixel picture in a 30
  // pixel button goes to (5, 5).
  pingPicture->move((ping->width() - pingPicture->width()) / 2,
                    (ping->height() - pingPicture->height()) / 2);
  // Called without a test for empty, so the action must be set.
  connect(ping, &QToolButton::clicked, this, [onPing = std::move(onPing)] { onPing(); });
  headerRow->addWidget(ping);
  auto* arrow = new AppArrow(context, header);
  arrow->setObjectName(QStringLiteral("groupArrow"));
  arrow_ = arrow;
  headerRow->addWidget(arrow);
  auto* headerTap = new AppCardRipple(context, {.child = header, .onTap = std::move(onTap)});
  headerTap->setObjectName(QStringLiteral("groupHeader"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(headerTap);

  turn_->setDuration(200);
  turn_->setEasingCurve(QEasingCurve::InOutCubic);
  connect(turn_, &QVariantAnimation::valueChanged, this,
          [arrow](const QVariant& v) { arrow->setTurn(v.toDouble()); });
  // Set directly, without the animation: a header of an open group that scrolls back into view is
  // a new widget and must appear already turned.
  arrow->setTurn(expanded ? 90 : 0);
}

double ServerGroupHeader::arrowTurn() const { return arrow_->turn(); }

// Starts from wherever the arrow stands, so a second tap halfway turns it back without a jump:
// closing at 40 runs from 40 to 0.
void ServerGroupHeader::turnTo(bool expanded) {
  turn_->stop();
  turn_->setStartValue(arrowTurn());
  turn_->setEndValue(expanded ? 90.0 : 0.0);
  turn_->start();
}

ServerGroupList::ServerGroupList(Context& context, QWidget* parent)
    : QAbstractScrollArea(parent), context_(context) {
  setObjectName(QStringLiteral("serverGroups"));
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // As a scroll area's: no background of its own, and texts in it take the window's colours.
  viewport()->setBackgroundRole(QPalette::NoRole);
  viewport()->setAutoFillBackground(false);
  verticalScrollBar()->setSingleStep(20);
  // Guesses for what has not been measured yet, replaced as headers and rows are made.
  headerEstimate_ = visiblePixels(kit::units(context_).r(30));
}

// Null when no protocol is selected or it has no countries. The pointer borrows from the
// controller's selection, so each method asks for it again instead of keeping it.
const std::vector<CountryServices>* ServerGroupList::countries() const {
  const auto& protocol = context_.get<ServerSelectionController>().selectedProtocol();
  return protocol && protocol->countries ? &*protocol->countries : nullptr;
}

bool ServerGroupList::isExpanded(int group) const {
  return group >= 0 && group < groupCount() && groups_[group].expanded;
}

ServerGroupHeader* ServerGroupList::header(int group) const {
  const auto it = made_.find({group, -1});
  return it == made_.end() ? nullptr : static_cast<ServerGroupHeader*>(it->second);
}

// The index must be 0 or more: -1 is the header's key, and the cast would then treat a header as a
// row. make() keeps to the same split, which is what makes both casts valid.
ServerRow* ServerGroupList::row(int group, int index) const {
  const auto it = made_.find({group, index});
  return it == made_.end() ? nullptr : static_cast<ServerRow*>(it->second);
}

void ServerGroupList::sync() {
  const auto* list = countries();
  const std::size_t n = list ? list->size() : 0;
  const auto& selected = context_.get<ServerSelectionController>().selectedVpnService();
  groups_.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    Group& group = groups_[i];
    const auto& servers = (*list)[i].servers;
    const std::size_t count = servers ? servers->size() : 0;
    // lastSynced_ is the group count of the previous call. Going from 3 groups to 5, groups 3 and
    // 4 take their open state from the selection, while 0 to 2 keep what they had. Groups are
    // matched by position, not by country.
    if (i >= lastSynced_) group.expanded = groupIsSelected((*list)[i], selected);
    if (!group.expanded) {
      group.rowHeights.clear();
    } else if (group.rowHeights.size() != count) {
      group.rowHeights.assign(count, -1);
    }
  }
  lastSynced_ = n;
  // Gathered first and dropped afterwards, since drop() erases from made_ and would invalidate the
  // running iterator.
  std::vector<Key> stale;
  for (const auto& [key, widget] : made_) {
    const auto [g, r] = key;
    if (g >= static_cast<int>(n)) {
      stale.push_back(key);
    } else if (r < 0) {
      if (static_cast<ServerGroupHeader*>(widget)->group() != withoutServers((*list)[g]))
        stale.push_back(key);
    } else {
      const auto& servers = (*list)[g].servers;
      // The order matters: the row is compared only once its group is known to be open and its
      // index to lie inside the server list.
      if (!groups_[g].expanded || !servers || r >= static_cast<int>(servers->size()) ||
          static_cast<ServerRow*>(widget)->server() != (*servers)[r])
        stale.push_back(key);
    }
  }
  for (const Key& key : stale) {
    drop(key);
    // The next widget for this key shows other data, so its old height must not count as measured.
    // Keys past the end are skipped because remember() indexes groups_.
    if (key.first < static_cast<int>(n)) remember(key, -1);
  }
  relayout();
  place();
}

// Setting the height to -1 makes place() measure the row again even though its width is unchanged.
// remember() touches only groups_, so made_ can be walked meanwhile.
void ServerGroupList::refreshBadges() {
  for (const auto& [key, widget] : made_) {
    if (key.second < 0) continue;
    static_cast<ServerRow*>(widget)->refresh();
    // A badge of another kind may change the row's height.
    remember(key, -1);
  }
  place();
}

void ServerGroupList::setExpanded(int group, bool expanded) {
  if (group < 0 || group >= groupCount() || groups_[group].expanded == expanded) return;
  const auto* list = countries();
  // The controller's list may have become shorter than groups_ since the last sync().
  if (!list || group >= static_cast<int>(list->size())) return;
  Group& state = groups_[group];
  state.expanded = expanded;
  const auto& servers = (*list)[group].servers;
  if (expanded) {
    // Every row starts unmeasured and is laid out with the estimate until it comes into view.
    state.rowHeights.assign(servers ? servers->size() : 0, -1);
  } else {
    std::vector<Key> rows;
    for (const auto& [key, widget] : made_)
      if (key.first == group && key.second >= 0) rows.push_back(key);
    for (const Key& key : rows) drop(key);
    state.rowHeights.clear();
    state.rowTops.clear();
  }
  // A header out of view has no widget to turn; make() gives it the right position later.
  if (auto* shown = header(group)) shown->turnTo(expanded);
  relayout();
  place();
}

void ServerGroupList::pingGroup(int group) {
  const auto* list = countries();
  if (!list || group < 0 || group >= static_cast<int>(list->size())) return;
  // Does nothing when the group is already open, so a repeated ping never closes it.
  setExpanded(group, true);
  startDetached(context_.get<FastConnectController>().pingCountry((*list)[group]));
}

// Null when the controller's list no longer has the item, which place() skips. The header's
// actions capture the group's position and read its state at the time of the tap, not when the
// header was made.
QWidget* ServerGroupList::make(Key key) {
  const auto* list = countries();
  // Plain names, not a structured binding: the lambdas below capture them.
  const int g = key.first;
  const int r = key.second;
  if (!list || g >= static_cast<int>(list->size())) return nullptr;
  const CountryServices& country = (*list)[g];
  QWidget* widget = nullptr;
  if (r < 0) {
    widget = new ServerGroupHeader(
        context_, withoutServers(country), groups_[g].expanded,
        [this, g] { setExpanded(g, !isExpanded(g)); }, [this, g] { pingGroup(g); }, viewport());
    widget->setObjectName(QStringLiteral("serverGroup_%1").arg(g));
  } else {
    if (!country.servers || r >= static_cast<int>(country.servers->size())) return nullptr;
    widget = new ServerRow(context_, (*country.servers)[r], viewport());
  }
  made_[key] = widget;
  // Has to come before measure(): QWidgetItem treats a hidden widget as empty and would report no
  // height for it.
  widget->show();
  return widget;
}

// Only the widget goes. Its height stays in groups_, so scrolling an item out of view does not
// move the items after it.
void ServerGroupList::drop(Key key) {
  const auto it = made_.find(key);
  if (it == made_.end()) return;
  QWidget* widget = it->second;
  made_.erase(it);
  // Out of the tree at once; deleted once the event that may be running in it has returned.
  widget->hide();
  widget->setParent(nullptr);
  widget->deleteLater();
}

// The width is kept at 1 or more because the viewport can be narrower than the two margins. With a
// viewport of 360 and margins of 12, items are measured at 336. The temporary layout item does not
// own the widget.
int ServerGroupList::measure(QWidget* widget) const {
  const Metrics m(context_);
  const int width = std::max(1, viewport()->width() - 2 * m.padX);
  QWidgetItem item(widget);
  return item.hasHeightForWidth() ? item.heightForWidth(width) : item.sizeHint().height();
}

// Stores a measured height, or forgets it when given -1. The group must exist. A header's height
// becomes the estimate for all unmeasured headers; rows use the average of all row measurements so
// far, so 40 and 60 give 50. A row measured again is counted again.
void ServerGroupList::remember(Key key, int height) {
  Group& group = groups_[key.first];
  if (key.second < 0) {
    group.headerHeight = height;
    if (height >= 0) headerEstimate_ = height;
    return;
  }
  // A closed group has no row heights, so a late key for one of its rows is ignored.
  if (key.second >= static_cast<int>(group.rowHeights.size())) return;
  group.rowHeights[key.second] = height;
  if (height >= 0) {
    measuredSum_ += height;
    ++measuredCount_;
    rowEstimate_ = static_cast<int>(measuredSum_ / measuredCount_);
  }
}

int ServerGroupList::itemHeight(Key key) const {
  const Group& group = groups_[key.first];
  if (key.second < 0) return group.headerHeight >= 0 ? group.headerHeight : headerEstimate_;
  const int height = group.rowHeights[key.second];
  return height >= 0 ? height : rowEstimate_;
}

// Positions count from the top of the whole content; subtract the scroll value to get a place in
// the viewport. They are those of the last relayout().
int ServerGroupList::itemTop(Key key) const {
  const Group& group = groups_[key.first];
  if (key.second < 0) return group.top + Metrics(context_).padY;
  return group.rowsTop + group.rowTops[key.second];
}

// Stacks the groups from the top. With padY 10, gap 10, dividerGap 6 and a header of 30, a closed
// first group ends at 50 and the next starts at 60. Opened with two rows of 40, its rows start at
// 47, it ends at 137 and the next group starts at 147.
void ServerGroupList::relayout() {
  const Metrics m(context_);
  int y = 0;
  for (std::size_t g = 0; g < groups_.size(); ++g) {
    Group& group = groups_[g];
    group.top = y;
    y += m.padY + itemHeight({static_cast<int>(g), -1});
    if (group.expanded) {
      y += m.dividerGap + 1;
      group.rowsTop = y;
      group.rowTops.resize(group.rowHeights.size());
      int rowY = 0;
      for (std::size_t r = 0; r < group.rowHeights.size(); ++r) {
        group.rowTops[r] = rowY;
        rowY += group.rowHeights[r] >= 0 ? group.rowHeights[r] : rowEstimate_;
      }
      y += rowY;
    }
    y += m.padY;
    group.bottom = y;
    y += m.gap;
  }
  contentHeight_ = groups_.empty() ? 0 : y;
  auto* bar = verticalScrollBar();
  // A shorter range can change the scroll value, which calls scrollContentsBy() and so place().
  // The flag holds that back, and its earlier value is restored because place() itself calls this
  // method.
  const bool was = placing_;
  placing_ = true;
  bar->setPageStep(viewport()->height());
  bar->setRange(0, std::max(0, contentHeight_ - viewport()->height()));
  placing_ = was;
}

// Keys come out in ascending order, groups by position and each header (-1) before its rows;
// place() relies on this for its binary search. The positions must be laid out, since both
// searches here need them to ascend.
std::vector<ServerGroupList::Key> ServerGroupList::keysInView() const {
  std::vector<Key> keys;
  const int top = verticalScrollBar()->value();
  const int bottom = top + viewport()->height();
  auto group = std::partition_point(groups_.begin(), groups_.end(),
                                    [top](const Group& g) { return g.bottom <= top; });
  for (; group != groups_.end() && group->top < bottom; ++group) {
    const int g = static_cast<int>(group - groups_.begin());
    const int headerTop = itemTop({g, -1});
    if (headerTop < bottom && headerTop + itemHeight({g, -1}) > top) keys.push_back({g, -1});
    if (!group->expanded || group->rowHeights.empty()) continue;
    // The first row that reaches into the view, then on while rows start above its bottom.
    std::size_t r = 0;
    {
      // Finds the first row whose lower edge lies below the view's top. With rows of 40 starting
      // at 47 and a top of 100, row 0 ends at 87 and is passed over, row 1 ends at 127 and is the
      // first taken.
      std::size_t lo = 0, hi = group->rowTops.size();
      while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (group->rowsTop + group->rowTops[mid] + itemHeight({g, static_cast<int>(mid)}) <= top)
          lo = mid + 1;
        else
          hi = mid;
      }
      r = lo;
    }
    for (; r < group->rowTops.size() && group->rowsTop + group->rowTops[r] < bottom; ++r)
      keys.push_back({g, static_cast<int>(r)});
  }
  return keys;
}

void ServerGroupList::place() {
  // Moving the scroll bar below leads back here through scrollContentsBy(); such nested calls must
  // not alter made_ during the pass.
  if (placing_) return;
  placing_ = true;
  const Metrics m(context_);
  auto* bar = verticalScrollBar();
  // Real heights can bring other items into view, which then need measuring too. The loop ends
  // with the first round that finds no new height, and the limit stops it if the heights never
  // settle.
  for (int round = 0; round < 32; ++round) {
    const std::vector<Key> keys = keysInView();
    // What was already shown stays where it is while the heights of the items coming in settle:
    // the first item in view that is already made, else the first that starts in view.
    std::optional<Key> anchor;
    for (const Key& key : keys)
      if (made_.count(key)) {
        anchor = key;
        break;
      }
    for (const Key& key : keys)
      if (!anchor && itemTop(key) >= bar->value()) anchor = key;
    if (!anchor && !keys.empty()) anchor = keys.front();
    // For an anchor at 500 and a scroll value of 480 this is 20. If measuring moves the anchor to
    // 530, the scroll value becomes 510 and the anchor stays put on screen.
    const int anchorOffset = anchor ? itemTop(*anchor) - bar->value() : 0;
    std::vector<Key> gone;
    for (const auto& [key, widget] : made_)
      if (!std::binary_search(keys.begin(), keys.end(), key)) gone.push_back(key);
    for (const Key& key : gone) drop(key);
    bool measured = false;
    for (const Key& key : keys) {
      auto it = made_.find(key);
      QWidget* widget = it == made_.end() ? make(key) : it->second;
      if (!widget) continue;
      const Group& group = groups_[key.first];
      const int known = key.second < 0 ? group.headerHeight : group.rowHeights[key.second];
      // Measured again when new or at another width (chips wrap otherwise); a stored height of
      // an item out of view stands as a guess until it shows again.
      if (known >= 0 && widget->width() == viewport()->width() - 2 * m.padX) continue;
      const int height = measure(widget);
      // Needed even when the height has not changed: the new width is what tells the next round
      // that this item has been measured.
      widget->resize(viewport()->width() - 2 * m.padX, height);
      if (height != known) {
        remember(key, height);
        measured = true;
      }
    }
    if (!measured) break;
    relayout();
    if (anchor) bar->setValue(itemTop(*anchor) - anchorOffset);
  }
  const int scroll = bar->value();
  for (const auto& [key, widget] : made_)
    widget->setGeometry(m.padX, itemTop(key) - scroll, viewport()->width() - 2 * m.padX,
                        itemHeight(key));
  viewport()->update();
  placing_ = false;
}

void ServerGroupList::paintEvent(QPaintEvent* event) {
  QPainter p(viewport());
  p.setRenderHint(QPainter::Antialiasing);
  const Metrics m(context_);
  const int scroll = verticalScrollBar()->value();
  const int top = scroll + event->rect().top();
  // QRect::bottom() is the last row of pixels inside the rectangle, so one more gives the
  // exclusive end used in the comparisons.
  const int bottom = scroll + event->rect().bottom() + 1;
  const QColor card = kit::color(kit::colors(context_).cardColor);
  const double radius = kit::units(context_).r(10);
  const int width = viewport()->width();
  auto group = std::partition_point(groups_.begin(), groups_.end(),
                                    [top](const Group& g) { return g.bottom <= top; });
  for (; group != groups_.end() && group->top < bottom; ++group) {
    p.setPen(Qt::NoPen);
    p.setBrush(card);
    p.drawRoundedRect(QRectF(0, group->top - scroll, width, group->bottom - group->top), radius,
                      radius);
    // The line fills the single pixel that relayout() adds just above rowsTop.
    if (group->expanded)
      p.fillRect(QRect(m.padX, group->rowsTop - 1 - scroll, width - 2 * m.padX, 1),
                 QColor(255, 255, 255, 40));
  }
}

// relayout() adapts the scroll range to the new height, then place() measures the visible items
// again if the width changed.
void ServerGroupList::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  relayout();
  place();
}

// The deltas are not needed, as place() reads the scroll bar's value and sets every widget's
// position from it.
void ServerGroupList::scrollContentsBy(int, int) { place(); }

}  // namespace app

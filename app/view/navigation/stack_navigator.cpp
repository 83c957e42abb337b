/*
 * Keeps a list of entries in step with the widgets of a QStackedWidget, the last entry being the
 * screen on show. Opening a route builds its screen first and changes the stack only if that
 * succeeds. Screens that go are taken out of the stack widget and deleted later from the event
 * loop, because the call may come from a handler of that very screen. Opening numbers only count
 * up, so after openings 1 and 2, going back reports 2 and the next opening is 3.
 */
#include "app/view/navigation/stack_navigator.h"

#include <QtGlobal>

#include "app/core/context.h"
#include "app/logic/controllers/account_controller.h"
#include "app/view/routes/route_names.h"
#include "app/view/widgets/app_scaffold.h"

namespace app {

namespace {

// Home is the update screen's way out: while the update is required, whoever sends the user home
// (a dashboard that arrives, a search that ends) opens the update screen instead.
std::string shownRoute(Context& context, const std::string& route) {
  if (route != routes::kHome) return route;
  // Without an account controller in the Context, home opens as asked.
  const auto* account = context.find<AccountController>();
  return account && account->updateRequired() ? routes::kUpdate : route;
}

}  // namespace

StackNavigator::StackNavigator(Context& context, QStackedWidget& stack,
                               std::vector<AppRoute> routes)
    : context_(context), stack_(&stack) {
  // The name is copied into the key before the route is moved from, as a pair builds its first
  // member first. If two routes share a name, the earlier one is kept.
  for (auto& route : routes) routes_.emplace(route.name, std::move(route));
}

QWidget* StackNavigator::build(const std::string& route) {
  auto it = routes_.find(route);
  if (it == routes_.end()) {
    qWarning("[orvanta/nav] no route named %s", route.c_str());
    return nullptr;
  }
  QWidget* screen = it->second.build(context_);
  // A name the route's builder has set itself is kept.
  if (screen && screen->objectName().isEmpty())
    screen->setObjectName(QString::fromStdString(route));
  return screen;
}

void StackNavigator::toNamed(const std::string& asked, std::any arguments) {
  if (!stack_) return;
  const std::string route = shownRoute(context_, asked);
  QWidget* screen = build(route);
  if (!screen) return;
  stack_->addWidget(screen);
  stack_->setCurrentWidget(screen);
  // The entry holds the route really opened, not the one asked for. It is added last, so while the
  // screen is built and shown, currentRoute() and currentOpening() still give the previous one.
  entries_.push_back(Entry{route, screen, std::move(arguments), ++openings_});
}

void StackNavigator::offAllNamed(const std::string& asked) {
  if (!stack_) return;
  const std::string route = shownRoute(context_, asked);
  QWidget* screen = build(route);
  if (!screen) return;
  stack_->addWidget(screen);
  stack_->setCurrentWidget(screen);
  // The list already holds just the new screen when the leave callbacks run, so a callback that
  // asks for the current route gets the new one.
  std::vector<Entry> gone = std::move(entries_);
  entries_.clear();
  entries_.push_back(Entry{route, screen, {}, ++openings_});
  for (auto& entry : gone) {
    left(entry.opening);
    if (entry.screen) {
      stack_->removeWidget(entry.screen);
      entry.screen->deleteLater();
    }
  }
}

void StackNavigator::back() {
  if (!stack_ || entries_.empty()) return;
  // The first screen stays: there is nothing below it to return to.
  if (entries_.size() == 1) return;
  // Taken off the list before the callback runs, which then sees the screen below as current.
  Entry top = std::move(entries_.back());
  entries_.pop_back();
  if (entries_.back().screen) stack_->setCurrentWidget(entries_.back().screen);
  left(top.opening);
  if (top.screen) {
    stack_->removeWidget(top.screen);
    top.screen->deleteLater();
  }
}

void StackNavigator::rebuildScreens() {
  if (!stack_ || entries_.empty()) return;
  std::vector<QPointer<QWidget>> old;
  for (auto& entry : entries_) {
    QWidget* fresh = build(entry.route);
    // A screen that cannot be built again keeps its old widget and its place.
    if (!fresh) continue;
    // The new widget takes the old one's index and pushes it up by one; if the old one is already
    // destroyed, it goes at the end.
    stack_->insertWidget(entry.screen ? stack_->indexOf(entry.screen) : stack_->count(), fresh);
    if (entry.screen) {
      auto* before = entry.screen->findChild<AppScaffold*>();
      auto* after = fresh->findChild<AppScaffold*>();
      if (before && after && before->isDrawerOpen()) after->openDrawer();
      old.push_back(entry.screen);
    }
    // Only the widget changes: route, arguments and opening number stay, and no leave callback is
    // called.
    entry.screen = fresh;
  }
  // The new top first, so that no screen below it is shown on the way.
  if (entries_.back().screen) stack_->setCurrentWidget(entries_.back().screen);
  for (auto& screen : old) {
    if (!screen) continue;
    stack_->removeWidget(screen);
    screen->deleteLater();
  }
}

void StackNavigator::left(std::uint64_t opening) {
  if (onLeave_) onLeave_(opening);
}

std::uint64_t StackNavigator::currentOpening() const {
  return entries_.empty() ? 0 : entries_.back().opening;
}

std::string StackNavigator::currentRoute() const {
  return entries_.empty() ? std::string() : entries_.back().route;
}

std::vector<std::string> StackNavigator::stackNames() const {
  std::vector<std::string> names;
  for (const auto& entry : entries_) names.push_back(entry.route);
  return names;
}

QWidget* StackNavigator::currentScreen() const {
  // Can be null even with entries on the stack, when the widget was destroyed elsewhere.
  return entries_.empty() ? nullptr : entries_.back().screen.data();
}

}  // namespace app

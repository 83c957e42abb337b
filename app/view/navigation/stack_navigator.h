#pragma once

#include <QPointer>
#include <QStackedWidget>
#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/logic/ui/ui_services.h"
#include "app/view/routes/app_routes.h"

namespace app {

class Context;

// Named-route navigation over a stack of screens shown one at a time: push, replace-all, back
// and the current route. A name that is not in the route table opens nothing and is logged.
// While the account's update is required, home is asked for in vain: the update screen opens.
class StackNavigator : public Navigator {
 public:
  StackNavigator(Context& context, QStackedWidget& stack, std::vector<AppRoute> routes);

  void toNamed(const std::string& route, std::any arguments = {}) override;
  void offAllNamed(const std::string& route) override;
  void back() override;
  std::string currentRoute() const override;

  // The route names on the stack, bottom first.
  std::vector<std::string> stackNames() const;
  QWidget* currentScreen() const;

  // Each opening of a route has its own number, never used again (0 before the first): what
  // belongs to one opening (its dialogs) can be told from the same route opened again.
  std::uint64_t currentOpening() const;
  // Told the number of each opening that leaves the stack (back, replace-all), before its
  // screen is deleted. A rebuild for a new language keeps the openings.
  void setOnLeave(std::function<void(std::uint64_t opening)> onLeave) {
    onLeave_ = std::move(onLeave);
  }

  // Builds every screen on the stack again in place, for a new language: texts, direction,
  // arrows and fonts come out as on a fresh start. A screen frame's open drawer stays open.
  void rebuildScreens();

 private:
  QWidget* build(const std::string& route);
  void left(std::uint64_t opening);

  Context& context_;
  QPointer<QStackedWidget> stack_;
  std::map<std::string, AppRoute> routes_;
  struct Entry {
    std::string route;
    QPointer<QWidget> screen;
    std::any arguments;
    std::uint64_t opening = 0;
  };
  std::vector<Entry> entries_;
  std::uint64_t openings_ = 0;
  std::function<void(std::uint64_t)> onLeave_;
};

}  // namespace app

#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/view/routes/route_names.h"

class QWidget;

namespace app {

class Context;

// Builds a new screen each time its route is opened.
using ScreenBuilder = std::function<QWidget*(Context&)>;

struct AppRoute {
  std::string name;
  std::string screen;  // the screen's class name
  ScreenBuilder build;
};

// The route table, in its order.
std::vector<AppRoute> getAppRoutes();

}  // namespace app

#pragma once

#include <QLabel>
#include <QWidget>
#include <string>

namespace app {

// Stands in for a screen in the route table of the screen tests: says which screen and route
// it is.
class PlaceholderScreen : public QWidget {
 public:
  PlaceholderScreen(const std::string& screen, const std::string& route);
  const QString& screenName() const { return screen_; }

 private:
  QString screen_;
};

}  // namespace app

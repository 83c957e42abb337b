#pragma once

#include <QWidget>
#include <functional>
#include <vector>

#include "app/view/screens/drawer/drawer_rows.h"

class QLabel;
class QVBoxLayout;

namespace app {

class Context;
class GlyphPicture;

// One menu row: the icon in a 25 x 25 box and the title; a tap anywhere calls its action.
class DrawerListTile : public QWidget {
 public:
  DrawerListTile(Context& context, const DrawerRow& row, std::function<void()> onTap,
                 QWidget* parent = nullptr);
  const DrawerRow& row() const { return row_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  DrawerRow row_;
  std::function<void()> onTap_;
};

// The home screen's side drawer: the server's banner, the user's name with its copy button,
// the menu and the program's version. Built from the account whenever it announces a change.
// `closeDrawer` is how a row closes the drawer it sits in (the screen frame's closeDrawer).
class NavigationBarDrawer : public QWidget {
 public:
  NavigationBarDrawer(Context& context, std::function<void()> closeDrawer = {},
                      QWidget* parent = nullptr);
  void setCloseDrawer(std::function<void()> closeDrawer) { closeDrawer_ = std::move(closeDrawer); }
  void refresh();
  const std::vector<DrawerListTile*>& tiles() const { return tiles_; }
  // What a tap on a row does.
  void activate(const DrawerRow& row);
  void copyUserName();
  void openBanner();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void close();

  Context& context_;
  std::function<void()> closeDrawer_;
  QWidget* banner_;
  QLabel* userName_;
  QVBoxLayout* menu_;
  std::vector<DrawerRow> shownRows_;
  std::vector<DrawerListTile*> tiles_;
  QLabel* version_;
};

// The bell of the home screen's bar with the unread count; a tap reloads the list and opens the
// inbox.
class NotificationButton : public QWidget {
 public:
  explicit NotificationButton(Context& context, QWidget* parent = nullptr);
  void refresh();
  // The badge's text, none when it is hidden.
  std::optional<QString> badgeText() const;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  Context& context_;
  std::optional<std::string> badge_;
};

}  // namespace app

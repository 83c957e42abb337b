#pragma once

#include <QWidget>
#include <vector>

#include "app/data/models/notification_list_rp.h"

class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace app {

class Context;
class GlyphPicture;

// One message of the inbox: its icon, title and date line, the "NEW" badge while unread; a
// tap opens it and marks it read.
class NotificationCard : public QWidget {
 public:
  NotificationCard(Context& context, Notifications item, QWidget* parent = nullptr);
  void setItem(Notifications item);
  const Notifications& item() const { return item_; }
  void refresh();
  void open();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void placeBadge();

  Context& context_;
  Notifications item_;
  GlyphPicture* icon_;
  QLabel* title_;
  QLabel* date_;
  QLabel* badge_;
};

// The inbox: a spinner until the list has loaded, then the cards or the empty picture.
class NotificationScreen : public QWidget {
 public:
  explicit NotificationScreen(Context& context, QWidget* parent = nullptr);
  void refresh();
  const std::vector<NotificationCard*>& cards() const { return cards_; }

 private:
  Context& context_;
  QStackedWidget* states_;
  QWidget* spinner_;
  QWidget* empty_;
  QWidget* list_;
  QVBoxLayout* listLayout_;
  std::vector<NotificationCard*> cards_;
};

// One message in full: title, date line, divider and body.
class MessageDetailScreen : public QWidget {
 public:
  explicit MessageDetailScreen(Context& context, QWidget* parent = nullptr);
  void refresh();

 private:
  Context& context_;
  QLabel* title_;
  QLabel* date_;
  QLabel* body_;
};

}  // namespace app

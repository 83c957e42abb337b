#pragma once

#include <QAbstractScrollArea>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "app/data/models/protocols.h"

class QVariantAnimation;

namespace app {

class AppArrow;
class Context;
class ServerRow;

// One country group's header: flag, title, ping button and the turning arrow; a tap opens or
// closes the group.
class ServerGroupHeader : public QWidget {
 public:
  ServerGroupHeader(Context& context, CountryServices group, bool expanded,
                    std::function<void()> onTap, std::function<void()> onPing,
                    QWidget* parent = nullptr);
  // Turns the arrow to the open or the closed position.
  void turnTo(bool expanded);
  double arrowTurn() const;
  // The group without its servers, as the header shows it.
  const CountryServices& group() const { return group_; }

 private:
  CountryServices group_;
  AppArrow* arrow_;
  QVariantAnimation* turn_;
};

// The country groups of the selected protocol as cards, each a header and, open, a divider
// and its servers. The servers are read from the controller as they are shown: only the
// headers and rows in view exist as widgets, made as they scroll in and dropped as they
// scroll out, so a list of any length costs what its visible part costs.
class ServerGroupList : public QAbstractScrollArea {
 public:
  explicit ServerGroupList(Context& context, QWidget* parent = nullptr);

  // Takes the selected protocol's countries as they are now. A group keeps its open state by
  // position; a new one starts open when it holds the selected server. A shown header or row
  // whose data changed is made again.
  void sync();
  // The delay badges of the shown rows.
  void refreshBadges();

  int groupCount() const { return static_cast<int>(groups_.size()); }
  bool isExpanded(int group) const;
  void setExpanded(int group, bool expanded);
  // The ping button: open first, then measure the group.
  void pingGroup(int group);

  // The header or row while it is made (in view), else null.
  ServerGroupHeader* header(int group) const;
  ServerRow* row(int group, int index) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  struct Group {
    bool expanded = false;
    int headerHeight = -1;        // -1 until its header has been made and measured
    std::vector<int> rowHeights;  // open groups only; -1 until made and measured
    std::vector<int> rowTops;     // from the first row's top
    int top = 0;                  // the card's top
    int rowsTop = 0;              // the first row's top
    int bottom = 0;               // the card's bottom
  };
  using Key = std::pair<int, int>;  // group, row (-1: the header)

  const std::vector<CountryServices>* countries() const;
  QWidget* make(Key key);
  void drop(Key key);
  int measure(QWidget* widget) const;
  void remember(Key key, int height);
  void relayout();
  // Makes, places and drops the widgets for the part in view until their heights settle.
  void place();
  int itemTop(Key key) const;
  int itemHeight(Key key) const;
  std::vector<Key> keysInView() const;

  Context& context_;
  std::vector<Group> groups_;
  std::map<Key, QWidget*> made_;
  int contentHeight_ = 0;
  int rowEstimate_ = 44;
  long long measuredSum_ = 0;
  long long measuredCount_ = 0;
  int headerEstimate_ = 30;
  std::size_t lastSynced_ = 0;  // groups taken at the last sync
  bool placing_ = false;
};

}  // namespace app

#pragma once

#include <QWidget>
#include <functional>
#include <vector>

#include "app/data/models/plans.h"

class QLabel;

namespace app {

class Context;
class SquareCheckBox;

// The column heads: an empty 30 w column above the checkboxes, then traffic, time and price.
class PlansDataTableHeader : public QWidget {
  Q_OBJECT

 public:
  explicit PlansDataTableHeader(Context& context, QWidget* parent = nullptr);
};

// One plan's row: the checkbox and the traffic, time and price cells. A tap on the row or a
// change of its checkbox runs the selection action.
class PlansDataTableItem : public QWidget {
  Q_OBJECT

 public:
  PlansDataTableItem(Context& context, const Plans& plan, bool selected,
                     std::function<void()> onSelect, QWidget* parent = nullptr);
  void setSelected(bool selected);
  bool isSelected() const;
  QStringList cellTexts() const;

 protected:
  void mouseReleaseEvent(QMouseEvent*) override;

 private:
  std::function<void()> onSelect_;
  SquareCheckBox* box_;
  std::vector<QLabel*> cells_;
};

// The plans of one user-count group as a table; row i is marked when i is the selected index.
class PlansDataTable : public QWidget {
  Q_OBJECT

 public:
  PlansDataTable(Context& context, const std::vector<Plans>& plans, int selectedIndex,
                 std::function<void(int)> onSelect, QWidget* parent = nullptr);
  void setSelectedIndex(int index);
  const std::vector<PlansDataTableItem*>& items() const { return items_; }

 private:
  std::vector<PlansDataTableItem*> items_;
};

}  // namespace app

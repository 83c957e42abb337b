#pragma once

#include <QWidget>
#include <cstdint>
#include <vector>

class QStackedWidget;
class QTabBar;

namespace app {

class Context;
class InverseElevatedButton;
class PlansDataTable;

// The purchasable plans grouped by user count, one tab each; one selected row index for all
// tabs. The payment button shows while a row is selected and the account has a renewal address.
class PlanScreen : public QWidget {
  Q_OBJECT

 public:
  explicit PlanScreen(Context& context, QWidget* parent = nullptr);

  int selectedIndex() const { return selectedIndex_; }
  void select(int index);
  QTabBar* tabBar() const { return tabs_; }
  QStackedWidget* pages() const { return pages_; }
  const std::vector<PlansDataTable*>& tables() const { return tables_; }
  InverseElevatedButton* paymentButton() const { return payment_; }

 private:
  void refresh();

  Context& context_;
  int selectedIndex_ = -1;
  QTabBar* tabs_;
  QStackedWidget* pages_;
  std::vector<PlansDataTable*> tables_;
  InverseElevatedButton* payment_;
};

}  // namespace app

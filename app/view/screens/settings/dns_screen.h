#pragma once

#include <QWidget>
#include <functional>
#include <vector>

class QLabel;

namespace app {

class Context;
class ElidedLabel;
class SquareCheckBox;

// One preset's row content: the checkbox, 10 w of space and the title on one line.
class DnsCheckTile : public QWidget {
  Q_OBJECT

 public:
  DnsCheckTile(Context& context, std::function<void()> action, const QString& title, bool ticked,
               QWidget* parent = nullptr);
  void setTicked(bool ticked);
  bool ticked() const;
  QString title() const;

 private:
  SquareCheckBox* box_;
  ElidedLabel* title_;
};

// The DNS presets, one row each, ticked for `selectedDns`; choosing one stores it and tells both
// controllers, and the screen stays open.
class DnsScreen : public QWidget {
  Q_OBJECT

 public:
  explicit DnsScreen(Context& context, QWidget* parent = nullptr);

  // Runs the selection of row `index`.
  void select(std::size_t index);

 private:
  void refresh();

  Context& context_;
  std::vector<DnsCheckTile*> tiles_;
};

}  // namespace app

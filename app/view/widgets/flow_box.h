#pragma once

#include <QList>
#include <QWidget>

namespace app {

// Lays its items out from the start edge, wrapping onto further lines (tag chips, tiles).
class FlowBox : public QWidget {
 public:
  explicit FlowBox(int spacing, QWidget* parent = nullptr);
  void addItem(QWidget* item);
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return {0, heightForWidth(width())}; }

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  int place(int width, bool apply) const;
  int spacing_;
  QList<QWidget*> items_;
};

}  // namespace app

#pragma once

#include <QPoint>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;

namespace app {

class Context;
class SquareCheckBox;

// A settings row: a card-coloured panel with the title, the subtitle in white at 60 % and, at
// the end, the forward arrow. A tap (on release) runs the action.
class CustomListTile : public QWidget {
  Q_OBJECT

 public:
  CustomListTile(Context& context, std::function<void()> onTap, QWidget* parent = nullptr);
  void setTexts(const QString& title, const QString& subtitle);
  QString title() const;
  QString subtitle() const;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;

  Context& context_;
  QLabel* title_;
  QLabel* subtitle_;
  QWidget* end_ = nullptr;
  bool pressed_ = false;

 private:
  std::function<void()> onTap_;
};

// The same row whose press action runs as soon as the pointer goes down, with a checkbox at the
// end when a value is given (its change runs `onChecked` with the new value), else the arrow.
class CustomListTilePopupMenu : public CustomListTile {
  Q_OBJECT

 public:
  CustomListTilePopupMenu(Context& context, std::optional<bool> checkbox,
                          std::function<void(bool)> onChecked, std::function<void(QPoint)> onPress,
                          QWidget* parent = nullptr);
  void setChecked(bool value);
  SquareCheckBox* checkBox() const { return checkBox_; }

 protected:
  void mousePressEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;

 private:
  SquareCheckBox* checkBox_ = nullptr;
  std::function<void(QPoint)> onPress_;
};

}  // namespace app

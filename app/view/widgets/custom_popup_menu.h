#pragma once

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QWidget>
#include <functional>

#include "app/core/constant/hex_color.h"
#include "app/view/widgets/popup_menu_layout.h"

namespace app {

class Context;

// Whether the menu of the state that owns it is showing. showMenu() and hideMenu() announce
// even when the value does not change.
class CustomPopupMenuController : public QObject {
  Q_OBJECT
 public:
  bool menuIsShowing = false;
  void showMenu() {
    menuIsShowing = true;
    emit changed();
  }
  void hideMenu() {
    menuIsShowing = false;
    emit changed();
  }

 signals:
  void changed();
};

enum class PressType { singleClick };
enum class PreferredPosition { top };

// Wraps a child: a tap on it opens, above it and over the whole window, a menu that the caller
// builds, with a small arrow under it pointing at the child. A press anywhere outside the menu
// closes it and still reaches whatever lies under it; for 300 ms after that a tap on the child
// does not open the menu again (so the press that closed it does not reopen it).
class CustomPopupMenu : public QWidget {
  Q_OBJECT
 public:
  using MenuBuilder = std::function<QWidget*()>;

  static constexpr double kArrowSize = 20;
  static constexpr double kVerticalMargin = 0;
  static constexpr int kReopenGuardMs = 300;

  CustomPopupMenu(Context& context, Argb arrowColor, QWidget* child, MenuBuilder menuBuilder,
                  double horizontalMargin, QWidget* parent = nullptr);
  ~CustomPopupMenu() override;

  CustomPopupMenuController& controller() { return controller_; }
  bool isMenuShowing() const { return content_ != nullptr; }
  // The open menu's content, its down arrow, and the last layout's menu rectangle (in layout
  // coordinates).
  QWidget* menuContent() const { return content_; }
  QWidget* downArrow() const { return downArrow_; }
  const QRectF& menuRect() const { return menuRect_; }
  const MenuLayoutResult& lastLayout() const { return lastLayout_; }

  const PressType pressType = PressType::singleClick;
  const bool showArrow = true;
  const PreferredPosition position = PreferredPosition::top;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void updateView();
  void showMenu();
  void hideMenu();
  void performLayout();
  void onOverlayPress(QPointF windowPosition);

  Context& context_;
  Argb arrowColor_;
  QWidget* child_;
  MenuBuilder menuBuilder_;
  double horizontalMargin_;
  CustomPopupMenuController controller_;
  bool canResponse_ = true;
  bool pressed_ = false;
  QPointer<QWidget> overlay_;  // the window the menu is shown over
  QPointer<QWidget> content_;
  QPointer<QWidget> arrow_;
  QPointer<QWidget> downArrow_;
  QRectF menuRect_;
  MenuLayoutResult lastLayout_;
  ulong lastPressTimestamp_ = 0;
  QPointF lastPressPosition_;
};

}  // namespace app

#pragma once

#include <QIcon>
#include <QMargins>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class QAbstractButton;
class QLabel;
class QVBoxLayout;

namespace app {

class Context;
class EmergencyConnectButton;

struct AppScaffoldArgs {
  std::optional<QString> title;
  QWidget* body = nullptr;
  QWidget* drawer = nullptr;
  std::optional<QIcon> drawerIcon;
  QWidget* action = nullptr;
  bool hasBackButton = false;
  std::optional<QMargins> padding;  // none: 15 w left and right
  std::function<void()> onBack;
  // The body's last row runs the whole width (a button, a progress line): while the emergency
  // button shows, the body ends above it.
  bool clearOfEmergencyButton = false;
  // The body is a scroll area whose content has a layout: while the emergency button shows,
  // the content ends with the button's room, so that its last row scrolls clear of it.
  bool scrollsClearOfEmergencyButton = false;
};

// The frame of every screen: the page gradient, an optional top bar (title, back button or
// drawer icon, one trailing action), the body inside its padding, the navigation drawer where the
// screen has one, and the emergency connect button at the bottom end corner. Refreshes itself
// whenever the connection controller announces a change.
class AppScaffold : public QWidget {
 public:
  AppScaffold(Context& context, AppScaffoldArgs args, QWidget* parent = nullptr);
  ~AppScaffold() override;

  // The top bar and its leading view; null when there is none.
  QWidget* topBar() const { return topBar_; }
  QAbstractButton* leadingButton() const { return leading_; }
  QLabel* titleLabel() const { return title_; }
  QWidget* body() const { return body_; }
  QWidget* bodyHolder() const { return bodyHolder_; }
  EmergencyConnectButton* emergencyButton() const { return emergency_; }
  // The room the emergency button takes at the bottom, with 8 above it: 0 while it is hidden.
  int emergencyBand() const;

  void openDrawer();
  void closeDrawer();
  bool isDrawerOpen() const;

  // Takes the current state of the controller, the emergency connection and the scaled units.
  void rebuild();

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  // The root's rebuild (theme, language) reaches the frame as a palette, font or direction
  // change.
  void changeEvent(QEvent* event) override;
  // Escape closes the open drawer, or else goes back as the back button does.
  void keyPressEvent(QKeyEvent* event) override;
  // A frame with a back button takes the keys unless a view inside it holds them, so that
  // Escape reaches it.
  void showEvent(QShowEvent* event) override;

 private:
  void buildTopBar();
  void goBack();
  void placeOverlays();

  Context& context_;
  AppScaffoldArgs args_;
  QVBoxLayout* layout_ = nullptr;
  QWidget* topBar_ = nullptr;
  QAbstractButton* leading_ = nullptr;
  QLabel* title_ = nullptr;
  QWidget* bodyHolder_ = nullptr;
  QWidget* body_ = nullptr;
  QWidget* drawerScrim_ = nullptr;
  QWidget* drawerPanel_ = nullptr;
  EmergencyConnectButton* emergency_ = nullptr;
  std::vector<unsigned> page_;
};

}  // namespace app

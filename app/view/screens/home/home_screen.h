#pragma once

#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <functional>

class QLabel;
class QScrollArea;
class QVariantAnimation;

namespace app {

class Context;
class AppScaffold;
class VpnControlPanel;
class ConnectVpnButton;
class ConnectionStatusIcons;
class ConnectionInfoWidget;
class AccountPlanInformation;

// One view that a newer one replaces with a short animation: the incoming view slides or rises
// in while fading in, the outgoing one fades out and is then dropped.
class AnimatedSlot : public QObject {
 public:
  enum class Motion { slideFromLeft, riseFromBelow };
  AnimatedSlot(QWidget* host, Motion motion, int durationMs);

  // Shows the view of `key` (built by `build`, or none for a null build), animating when the
  // key changes. The same key keeps the current view.
  void show(int key, const std::function<QWidget*()>& build);
  QWidget* current() const { return current_; }
  int key() const { return key_; }
  // Places the current and outgoing views in `box`.
  void place(const QRect& box, Qt::Alignment alignment);
  // Ends a running change at once (tests and pictures).
  void finish();

 private:
  void apply(double t);

  QWidget* host_;
  Motion motion_;
  int duration_;
  int key_ = -1000;
  QPointer<QWidget> current_;
  QPointer<QWidget> outgoing_;
  QVariantAnimation* animation_;
  QRect box_;
  Qt::Alignment alignment_ = Qt::AlignCenter;
  double t_ = 1;
};

// The home screen: the control panel, the connect button, and below it either the speed chart
// with the connection card (connected) or the plan panel; the status icons at the left edge
// while connected. Rebuilds from the controllers on every announcement; after each frame it
// runs the update check once per process and then the in-app notices.
class HomeScreen : public QWidget {
 public:
  explicit HomeScreen(Context& context, QWidget* parent = nullptr);
  ~HomeScreen() override;

  void refresh();
  AppScaffold* scaffold() const { return scaffold_; }
  ConnectVpnButton* connectButton() const { return button_; }
  VpnControlPanel* controlPanel() const { return panel_; }
  AnimatedSlot& statusSlot() { return *statusSlot_; }
  AnimatedSlot& lowerSlot() { return *lowerSlot_; }
  // Ends running panel changes at once.
  void finishAnimations();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void layoutBody();
  // Lays home out in `area`; returns how much height the connect button lacks there.
  int layoutIn(const QRect& area);
  // How far the lower panel keeps from the end edge to clear the emergency button.
  int emergencyClearance() const;
  void afterFrame();

  Context& context_;
  AppScaffold* scaffold_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QWidget* body_ = nullptr;
  VpnControlPanel* panel_ = nullptr;
  QLabel* background_ = nullptr;
  QPixmap backgroundPixmap_;
  ConnectVpnButton* button_ = nullptr;
  QLabel* version_ = nullptr;
  std::unique_ptr<AnimatedSlot> statusSlot_;
  std::unique_ptr<AnimatedSlot> lowerSlot_;
  bool afterFramePending_ = false;
};

}  // namespace app

#pragma once

#include <QWidget>

class QLabel;

namespace app {

class Context;
class ConnectCircle;
class AppText;

// The connect button with everything around it: the last-update row, the round button, and
// below it either the connected title and time or, for an expired account, the expiry text
// with the renew button and the refresh tile. Refreshes from the controller on each change.
class ConnectVpnButton : public QWidget {
 public:
  ConnectVpnButton(Context& context, QWidget* parent = nullptr);
  void refresh();
  // The connected-time text alone, for the once-a-second tick.
  void refreshTime();
  // The height at the bottom that shows nothing: the room of the connected texts while none are
  // shown. Other views may stand there.
  int blankBottom() const;
  ConnectCircle* circle() const { return circle_; }

 private:
  void onTap();
  void renew();

  Context& context_;
  QWidget* lastUpdateRow_;
  QWidget* refreshPill_;
  AppText* lastUpdateText_;
  ConnectCircle* circle_;
  QWidget* connectedBox_;
  AppText* statusText_;
  AppText* timeText_;
  QWidget* expiredBox_;
  QWidget* refreshTile_;
  QWidget* tileIcon_;
  bool showsConnectedTexts_ = false;
};

}  // namespace app

#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include "app/core/time/scheduler.h"
#include "app/view/theme/font_warm_up.h"

namespace app {

class Context;

// What the splash screen decides and when: the automatic decision after the first build, the
// enter card, and the clear-cache button offered after 13 s. One per opening of the screen;
// its pending calls die with it.
class SplashScreenState : public QObject {
  Q_OBJECT

 public:
  // `screen` is the splash screen's widget, through which the decision reaches the root view.
  SplashScreenState(Context& ctx, QWidget* screen);
  ~SplashScreenState() override;

  bool decisionScheduled() const { return decisionScheduled_; }
  bool showClearCacheButton() const { return showClearCacheButton_; }
  bool enteredByButton() const { return enteredByButton_; }

  // The first build: schedules the automatic decision once.
  void firstBuild();
  // A tap on the enter card: decides now (after the next frame), the automatic one is skipped.
  void tapEnterCard();
  // Schedules the start-up decision after the next frame. One decision waits at a time: a
  // second tap, or a tap racing the automatic decision, adds nothing; a tap after a decision
  // has run makes it again.
  void enterToApp();
  // The clear-cache button: clears the cached dashboard (not the identity) and fetches again.
  void pressClearCache();

 signals:
  void changed();

 private:
  void decide();

  Context& ctx_;
  QPointer<QWidget> screen_;
  bool decisionScheduled_ = false;
  bool showClearCacheButton_ = false;
  bool enteredByButton_ = false;
  ScheduledCall clearCacheTimer_;
  ScheduledCall autoDecision_;
  bool decisionWaiting_ = false;
  ScheduledCall decision_;
  FontWarmUp fontWarmUp_;
};

}  // namespace app

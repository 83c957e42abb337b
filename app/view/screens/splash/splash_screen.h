#pragma once

#include <QWidget>
#include <memory>

#include "app/view/screens/splash/splash_screen_state.h"

namespace app {

class Context;
class AppScaffold;
class AppText;
class BallClipRotateMultiple;
class ClearCacheButton;

// The first route "/": the application's name and description over a loading indicator while
// the start-up decides where to go; the enter card decides at once, and after 13 s a button
// clears the cached data and fetches again.
class SplashScreen : public QWidget {
 public:
  explicit SplashScreen(Context& ctx, QWidget* parent = nullptr);
  ~SplashScreen() override;

  SplashScreenState& state() { return *state_; }

 protected:
  void showEvent(QShowEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  void rebuild();
  void relayout();

  Context& ctx_;
  std::unique_ptr<SplashScreenState> state_;
  AppScaffold* scaffold_ = nullptr;
  QWidget* body_ = nullptr;
  AppText* name_ = nullptr;
  AppText* description_ = nullptr;
  QWidget* enterCard_ = nullptr;
  BallClipRotateMultiple* indicator_ = nullptr;
  ClearCacheButton* clearCache_ = nullptr;
};

}  // namespace app

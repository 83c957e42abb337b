#pragma once

#include <QObject>

namespace app {

enum class AppLifecycleState { resumed, inactive, hidden, paused, detached };

// The application's life-cycle changes, announced by the shell. Lives in the Context.
class AppLifecycle : public QObject {
  Q_OBJECT
 public:
  void announce(AppLifecycleState state) { emit stateChanged(state); }

 signals:
  void stateChanged(app::AppLifecycleState state);
};

}  // namespace app

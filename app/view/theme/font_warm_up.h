#pragma once

#include <QFont>
#include <QObject>
#include <vector>

#include "app/core/time/scheduler.h"

namespace app {

class Context;

// The faces of the application's text styles and plain sizes in each of the language's families:
// what the first screens draw with.
std::vector<QFont> facesToWarm(Context& context);

// Loads those faces ahead of their first use, a few milliseconds at a time between other events,
// while the splash screen waits: a face's first use asks the system's font matching, and the
// first screen's faces all at once took half of the UI thread's work in its building. Stops
// when done or destroyed; a face it did not reach loads on its first use, as before.
class FontWarmUp : public QObject {
 public:
  FontWarmUp(Context& context, QObject* parent);
  ~FontWarmUp() override;

  void start();
  bool done() const { return next_ >= faces_.size(); }

 private:
  void step();

  Context& ctx_;
  std::vector<QFont> faces_;
  std::size_t next_ = 0;
  ScheduledCall call_;
};

}  // namespace app

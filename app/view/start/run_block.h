#pragma once

#include <qcoro/qcorotask.h>

#include <functional>
#include <string>
#include <vector>

namespace app {

class Context;

// What ends the start-up early.
enum class StartOutcome {
  rootStarted,      // the root view runs
  otherInstanceRuns  // the arguments went to the running instance: exit with code 0
};

struct StartHooks {
  // Opens the local storage (step 11); by default LocalStorageProvider::init.
  std::function<void(Context&)> openStorage;
  // Runs the root view (step 17).
  std::function<void(Context&)> runApp;
  // The controller registrations of step 12; by default AppBinding's.
  std::function<void(Context&)> initControllers;
};

// The start-up sequence. Every desktop facility is taken from the Context. An exception of an
// awaited step ends the sequence there and reaches the caller.
QCoro::Task<StartOutcome> runBlock(Context& context, std::vector<std::string> args,
                                   StartHooks hooks);

}  // namespace app

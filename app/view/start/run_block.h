#pragma once

#include <qcoro/qcorotask.h>

#include <functional>
#include <string>
#include <vector>

namespace app {

class Context;

// What ends the start-up early.
enum class StartOutcome {
  rootStarted,       // the root view runs
  otherInstanceRuns  // the arguments went to the running instance: exit with code 0
};

struct StartHooks {
  // Opens the local storage, after the single-instance check; by default
  // LocalStorageProvider::init.
  std::function<void(Context&)> openStorage;
  // Runs the root view, the last step.
  std::function<void(Context&)> runApp;
  // The controller registrations, after the storage opens; by default AppBinding's.
  std::function<void(Context&)> initControllers;
};

// The start-up sequence. Every desktop facility is taken from the Context. An exception of an
// awaited step ends the sequence there and reaches the caller.
QCoro::Task<StartOutcome> runBlock(Context& context, std::vector<std::string> args,
                                   StartHooks hooks);

}  // namespace app

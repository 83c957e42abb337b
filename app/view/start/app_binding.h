#pragma once

#include <functional>
#include <memory>
#include <vector>

namespace app {

class AppService;
class Context;

// Registers the controllers lazily by type: each is made at its first lookup and kept for the
// rest of the process.
class AppBinding {
 public:
  // One registration: places a factory in the Context (it must not build anything).
  using Registration = std::function<void(Context&, const std::shared_ptr<AppService>&)>;

  // The controllers' registrations, in their order.
  static std::vector<Registration> controllerRegistrations();

  // Makes one AppService for this call, runs the registrations in order (they exist when this
  // returns), then builds the shared API client.
  static void initControllers(
      Context& context, const std::vector<Registration>& registrations = controllerRegistrations());
};

}  // namespace app

#pragma once

namespace app {

// What storage calls upward, so that it never links against the controllers. The application
// installs an implementation with SharedStore::setHooks.
class StorageHooks {
 public:
  virtual ~StorageHooks() = default;
  // Resets the connection controller's transient state after the cache has been cleared.
  virtual void cleanControllerVars() = 0;
};

}  // namespace app

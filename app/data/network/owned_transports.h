#pragma once

#include <memory>
#include <vector>

#include "app/data/network/http_transport.h"

namespace app {

// The transports an owner opens for requests that may still be in flight when it goes. They are
// closed with the set, so none of those requests, nor a network thread of theirs, outlives the
// owner (whose coroutines would otherwise keep them running into the process's exit).
class OwnedTransports {
 public:
  OwnedTransports() = default;
  ~OwnedTransports() { closeAll(); }
  OwnedTransports(const OwnedTransports&) = delete;
  OwnedTransports& operator=(const OwnedTransports&) = delete;

  // A new transport (a connection pool of its own), closed with the set.
  std::shared_ptr<HttpTransport> open(const TlsTrust& trust);
  void closeAll();

 private:
  std::vector<std::weak_ptr<HttpTransport>> open_;
};

}  // namespace app

#pragma once

#include <utility>

#include "host/tunnel_engines.h"

namespace host {

// The server exclusion routes a connection added: every recorded one is deleted when the
// owner goes. Movable, not copyable.
class OwnedExclusionRoutes {
 public:
  OwnedExclusionRoutes() = default;
  explicit OwnedExclusionRoutes(ExclusionRoutes& routes) : routes_(&routes) {}
  OwnedExclusionRoutes(OwnedExclusionRoutes&& other) noexcept
      : routes_(std::exchange(other.routes_, nullptr)) {}
  OwnedExclusionRoutes& operator=(OwnedExclusionRoutes&& other) noexcept {
    if (this != &other) {
      Remove();
      routes_ = std::exchange(other.routes_, nullptr);
    }
    return *this;
  }
  OwnedExclusionRoutes(const OwnedExclusionRoutes&) = delete;
  OwnedExclusionRoutes& operator=(const OwnedExclusionRoutes&) = delete;
  ~OwnedExclusionRoutes() { Remove(); }

  void Remove() {
    if (routes_) std::exchange(routes_, nullptr)->RemoveServerExclusionRoutes();
  }

 private:
  ExclusionRoutes* routes_ = nullptr;
};

}  // namespace host

#pragma once

#include <optional>
#include <string>
#include <utility>

namespace host {

// Why an engine's connect failed: one of the engine's failures, with the detail the failing
// call gave (empty when it gave none).
template <class Failure>
struct ConnectError {
  Failure failure;
  std::string detail;
};

// A connect step's outcome: nothing when it went through.
template <class Failure>
using ConnectOutcome = std::optional<ConnectError<Failure>>;

template <class Failure>
ConnectOutcome<Failure> Failed(Failure failure, std::string detail = {}) {
  return ConnectError<Failure>{failure, std::move(detail)};
}

}  // namespace host

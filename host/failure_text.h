#pragma once

#include <string>
#include <utility>

namespace host {

// The failure return of an operation that says why: sets `error` when one is asked for.
inline bool Fail(std::string* error, std::string text) {
  if (error) *error = std::move(text);
  return false;
}

}  // namespace host

#pragma once

#include <functional>

#include "app/data/models/base_model.h"

namespace app {

// The three callbacks of a repository operation: loading first, then success with the expected
// result, else error with whatever result came. The result is handed over, never copied: a
// dashboard can be large, and its new owner keeps it.
using OnLoading = std::function<void()>;
template <class Rp>
using OnSuccess = std::function<void(Rp&&)>;
using OnError = std::function<void(const BaseModel&)>;

}  // namespace app

#pragma once

#include <functional>

#include "app/data/models/base_model.h"

namespace app {

// The three callbacks of a repository operation: loading first, then success with the expected
// result, else error with whatever result came.
using OnLoading = std::function<void()>;
template <class Rp>
using OnSuccess = std::function<void(const Rp&)>;
using OnError = std::function<void(const BaseModel&)>;

}  // namespace app

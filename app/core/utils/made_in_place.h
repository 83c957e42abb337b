#pragma once

#include <type_traits>

namespace app {

// Hands a container the result of `make` to build its new element from, as in
// `items.emplace_back(MadeInPlace{[&] { return read(item); }})`: the result initialises the
// element itself, so a large model is not built aside and then moved in.
template <class Make>
struct MadeInPlace {
  Make make;
  operator std::invoke_result_t<Make&>() { return make(); }  // NOLINT(google-explicit-constructor)
};

template <class Make>
MadeInPlace(Make) -> MadeInPlace<Make>;

}  // namespace app

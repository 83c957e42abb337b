#pragma once

#include <string>
#include <string_view>

namespace test_support {

// A file or folder of the repository (fixtures, translation tables, assets) by its path from the
// repository's root. Only the support library's own object knows the root, so the tests'
// objects are the same in every checkout and the compiler cache keeps them.
std::string sourcePath(std::string_view relative);

}  // namespace test_support

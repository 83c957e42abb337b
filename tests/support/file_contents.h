#pragma once

#include <string>

namespace test_support {

// The whole of a file, byte for byte; empty when it cannot be read.
std::string fileContents(const std::string& path);

}  // namespace test_support

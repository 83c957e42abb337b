/*
 * Joins a relative path to ORVANTA_SOURCE_DIR; an empty one yields the root alone.
 */
#include "tests/support/test_paths.h"

namespace test_support {

std::string sourcePath(std::string_view relative) {
  std::string path = ORVANTA_SOURCE_DIR;
  if (!relative.empty()) path.append("/").append(relative);
  return path;
}

}  // namespace test_support

/*
 * Reads a file into a string by streaming its whole buffer, untranslated, through memory.
 */
#include "tests/support/file_contents.h"

#include <fstream>
#include <sstream>

namespace test_support {

std::string fileContents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace test_support

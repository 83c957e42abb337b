/*
 * Finds the running program's path and folder by cutting text at the last separator: "C:\a\b.exe"
 * gives "C:\a", a bare "b.exe" gives an empty string.
 */
#include "host/executable_path.h"

namespace host {

std::u16string ExecutablePath(platform::Platform& platform) { return platform.ModulePath(); }

std::u16string ExecutableDirectory(platform::Platform& platform) {
  return DirectoryOf(ExecutablePath(platform));
}

std::u16string DirectoryOf(const std::u16string& path) {
  const auto cut = path.find_last_of(u"\\/");
  return cut == std::u16string::npos ? std::u16string() : path.substr(0, cut);
}

}  // namespace host

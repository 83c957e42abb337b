/*
 * Builds the environment of a child process from two folders asked of the platform; if either is
 * empty, there is no environment rather than a partial one. With C:\Windows, TEMP and TMP become
 * C:\Windows\Temp.
 */
#include "host/openvpn/child_environment.h"

namespace host {

std::optional<platform::Platform::Environment> ChildEnvironment(platform::Platform& platform) {
  const std::u16string windows = platform.WindowsFolder();
  const std::u16string system = platform.SystemFolder();
  if (windows.empty() || system.empty()) return std::nullopt;
  const std::u16string temp = windows + u"\\Temp";
  return platform::Platform::Environment{{u"PATH", system},
                                         {u"SystemRoot", windows},
                                         {u"TEMP", temp},
                                         {u"TMP", temp},
                                         {u"windir", windows}};
}

}  // namespace host

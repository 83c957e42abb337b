#include "host/protected_config_file.h"

#include "host/product_names.h"
#include "host/win32_error_text.h"

namespace host {

std::u16string WriteProtectedConfigFile(platform::Platform& platform, std::string_view content,
                                        std::string* failure_message) {
  const auto local_app_data = platform.LocalAppDataFolder();
  if (!local_app_data) {
    Win32ErrorText(platform, failure_message, "could not resolve LocalAppData", false);
    return {};
  }
  const std::u16string folder = *local_app_data + kProductFolder;
  platform.CreateFolder(folder);  // usually there already
  const std::u16string path = folder + kTunnelConfigFile;

  using Step = platform::ProtectedFileStep;
  switch (platform.WriteProtectedFile(path, kProtectedConfigSddl, content).failed_step) {
    case Step::kNone:
      return path;
    case Step::kSecurityDescriptor:
      Win32ErrorText(platform, failure_message, "building config DACL failed", true);
      break;
    case Step::kCreate:
      Win32ErrorText(platform, failure_message, "could not create tunnel config", true);
      break;
    case Step::kWrite:
      Win32ErrorText(platform, failure_message, "could not write tunnel config", true);
      break;
  }
  return {};
}

}  // namespace host

/*
 * Writes configuration files into a protected folder under the program's own folder, each with a
 * fixed access descriptor. Every write first has the platform prepare the folder, so callers need
 * no set-up step. An empty path means failure, with the reason handed to Win32ErrorText.
 */
#include "host/protected_config_file.h"

#include "host/executable_path.h"
#include "host/product_names.h"
#include "host/win32_error_text.h"

namespace host {

std::optional<std::u16string> ProtectedDataFolderPath(platform::Platform& platform) {
  const std::u16string program_folder = ExecutableDirectory(platform);
  // An unknown program folder must stop here; otherwise the path would become just "\protected",
  // at the root of the current drive.
  if (program_folder.empty()) return std::nullopt;
  return program_folder + kProtectedFolderName;
}

std::u16string PrepareProtectedDataFolder(platform::Platform& platform,
                                          std::string* failure_message) {
  const auto folder = ProtectedDataFolderPath(platform);
  if (!folder) {
    Win32ErrorText(platform, failure_message, "could not resolve the program folder", false);
    return {};
  }
  if (!platform.ProtectedFolder(*folder, kProtectedFolderSddl)) {
    Win32ErrorText(platform, failure_message, "could not prepare the protected folder", true);
    return {};
  }
  return *folder;
}

std::u16string WriteProtectedConfigFile(platform::Platform& platform, std::u16string_view file_name,
                                        std::string_view content, std::string* failure_message) {
  const std::u16string folder = PrepareProtectedDataFolder(platform, failure_message);
  if (folder.empty()) return {};
  // The name must bring its own leading backslash, as kTunnelConfigFile does: the folder plus
  // "\tunnel.conf".
  const std::u16string path = folder + std::u16string(file_name);

  using Step = platform::ProtectedFileStep;
  // The step that failed only selects the message; each failure ends in the empty path below.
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

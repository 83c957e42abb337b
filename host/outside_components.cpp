/*
 * Works out which outside files a connect needs and which of them the program folder lacks. The
 * protocol picks the list, a Cloak object in the envelope extends it for OpenVPN, and the returned
 * check looks at the folder anew on each call.
 */
#include "host/outside_components.h"

#include <nlohmann/json.hpp>

#include "host/executable_path.h"
#include "host/text.h"

namespace host {

namespace {

bool HasCloakObject(const std::string& envelope) {
  // The false argument turns parse exceptions off: broken JSON gives a discarded value, which is
  // not an object.
  const auto parsed = nlohmann::json::parse(envelope, nullptr, false);
  if (!parsed.is_object()) return false;
  const auto cloak = parsed.find("cloak_config_data");
  return cloak != parsed.end() && cloak->is_object();
}

}  // namespace

std::string MissingComponent::Names() const {
  std::string names;
  for (const std::string& file : files) names += (names.empty() ? "" : ", ") + file;
  return names;
}

std::vector<std::string> RequiredComponents(const std::string& protocol,
                                            const std::string& envelope) {
  if (protocol == "XRAY") return {"libxray.dll", "wintun.dll"};
  if (protocol == "AWG") return {"tunnel.dll", "wintun.dll"};
  if (protocol == "OPENVPN") {
    if (HasCloakObject(envelope)) return {"openvpn.exe", "ck-client.exe"};
    return {"openvpn.exe"};
  }
  return {};
}

ComponentCheck ProgramFolderComponents(platform::Platform& platform) {
  // The platform is captured by reference, so it must outlive the returned check.
  return [&platform](const std::string& protocol,
                     const std::string& envelope) -> std::optional<MissingComponent> {
    const std::u16string folder = ExecutableDirectory(platform);
    MissingComponent missing;
    for (const std::string& file : RequiredComponents(protocol, envelope)) {
      // Without a folder each file counts as missing; the path would otherwise start at the
      // drive's root.
      if (folder.empty() || !platform.FileExists(folder + u"\\" + Utf8ToUtf16(file)))
        missing.files.push_back(file);
    }
    if (missing.files.empty()) return std::nullopt;
    return missing;
  };
}

ComponentCheck NoTunnelEngines() {
  return [](const std::string&, const std::string&) -> std::optional<MissingComponent> {
    // An empty list still refuses the connect; only nullopt lets it go ahead.
    return MissingComponent{};
  };
}

}  // namespace host

#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/platform/platform.h"

namespace host {

// What a connect needs and does not find, known before anything is started.
struct MissingComponent {
  // Every file the program's folder lacks, in the order they are looked for; none when the
  // protocol's engine is not in this build.
  std::vector<std::string> files;

  bool EngineNotBuilt() const { return files.empty(); }
  // The files as one text, "tunnel.dll, wintun.dll": the refusal names them all at once.
  std::string Names() const;
};

// Asked by the channel for each connect: the envelope's protocol and text in, what is missing
// out (nothing when the connect may go ahead).
using ComponentCheck = std::function<std::optional<MissingComponent>(const std::string& protocol,
                                                                     const std::string& envelope)>;

// The files from outside the program that a connect of the protocol needs beside Orvanta.exe, in
// the order they are looked for: the Xray core library, the AmneziaWG tunnel library, the
// programs openvpn.exe and (for an envelope with a Cloak object) ck-client.exe, and the Wintun
// driver library the two tunnel libraries load. Empty for any other protocol.
std::vector<std::string> RequiredComponents(const std::string& protocol,
                                            const std::string& envelope);

// The check of the Windows program: each required file in the program's own folder; all
// the missing ones are named, so that one look at the folder mends it.
ComponentCheck ProgramFolderComponents(platform::Platform& platform);

// The check of a build without the tunnel engines: every connect is refused.
ComponentCheck NoTunnelEngines();

}  // namespace host

#pragma once

#include <optional>
#include <string>

namespace app {

// The edit dialog's inputs as they go to the Windows program.
struct HotspotCredentials {
  std::string name;
  std::string password;
};

// The inputs' length limits (characters typed).
inline constexpr int kHotspotNameMaxChars = 32;
inline constexpr int kHotspotPasswordMaxChars = 63;

// The submit rule: the name without surrounding white space, not empty and at most 32 bytes of
// UTF-8; the password as typed, 8 to 63 printable ASCII characters (what Windows Mobile Hotspot
// accepts). Nothing when either is refused.
std::optional<HotspotCredentials> checkHotspotInput(const std::string& name,
                                                    const std::string& password);

}  // namespace app

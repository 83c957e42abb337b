#pragma once

#include <optional>
#include <string>
#include <variant>

namespace app {

// The edit dialog's inputs as they go to the Windows program.
struct HotspotCredentials {
  std::string name;
  std::string password;
};

// The inputs' length limits (characters typed).
inline constexpr int kHotspotNameMaxChars = 32;
inline constexpr int kHotspotPasswordMaxChars = 63;

// Why the inputs are refused, each with a text of its own that says what to change.
enum class HotspotRefusal {
  kNameEmpty,       // "hotspotNameEmptyTxt"
  kNameTooLong,     // "hotspotNameTooLongTxt"
  kPasswordLength,  // "hotspotPasswordRuleTxt"
  kPasswordLetters  // "hotspotPasswordLettersTxt"
};

// The key of the text that tells the user why.
const char* hotspotRefusalKey(HotspotRefusal refusal);

// The submit rule, as Windows Mobile Hotspot takes a network: the name without surrounding
// white space, not empty and at most 32 bytes of UTF-8 (a Wi-Fi name's room on the air, so a
// letter outside ASCII takes two or three of them); the password as typed, 8 to 63 printable
// ASCII characters (a WPA2 passphrase).
std::variant<HotspotCredentials, HotspotRefusal> checkHotspotInput(const std::string& name,
                                                                   const std::string& password);

}  // namespace app

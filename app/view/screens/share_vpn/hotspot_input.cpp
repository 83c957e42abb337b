/*
 * Checks a hotspot name and password and maps each kind of refusal to a translation key. The name
 * is tested before the password and the first failure ends the check, so one problem is reported
 * at a time.
 */
#include "app/view/screens/share_vpn/hotspot_input.h"

#include <QString>
#include <algorithm>

namespace app {

namespace {

constexpr std::size_t kNameMaxBytes = 32;
constexpr std::size_t kPasswordMinChars = 8;
constexpr std::size_t kPasswordMaxChars = 63;

}  // namespace

const char* hotspotRefusalKey(HotspotRefusal refusal) {
  switch (refusal) {
    case HotspotRefusal::kNameEmpty:
      return "hotspotNameEmptyTxt";
    case HotspotRefusal::kNameTooLong:
      return "hotspotNameTooLongTxt";
    case HotspotRefusal::kPasswordLength:
      return "hotspotPasswordRuleTxt";
    case HotspotRefusal::kPasswordLetters:
      return "hotspotPasswordLettersTxt";
  }
  // Reached only by a value outside the four enumerators, so the function has a result on each
  // path.
  return "hotspotPasswordRuleTxt";
}

std::variant<HotspotCredentials, HotspotRefusal> checkHotspotInput(const std::string& name,
                                                                   const std::string& password) {
  const std::string trimmedName =
      QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())).trimmed().toStdString();
  if (trimmedName.empty()) return HotspotRefusal::kNameEmpty;
  // The size counts bytes: 16 two-byte letters make 32 and pass, 17 make 34 and are refused.
  if (trimmedName.size() > kNameMaxBytes) return HotspotRefusal::kNameTooLong;
  // The cast makes the range test independent of whether char is signed. An empty password passes
  // here and is caught by the length test.
  const bool printable = std::all_of(password.begin(), password.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && byte <= 0x7E;
  });
  if (!printable) return HotspotRefusal::kPasswordLetters;
  // Every byte is one character now: the count is what the user counts.
  if (password.size() < kPasswordMinChars || password.size() > kPasswordMaxChars)
    return HotspotRefusal::kPasswordLength;
  return HotspotCredentials{trimmedName, password};
}

}  // namespace app

/*
 * Maps a failed connect to one of a few translated texts, by the exception's type and, for a
 * ChannelError, by its code. connectFailureText logs the failure, tries componentFailureText, then
 * tests for unusable server input and ends with the general text. File names from a reply are
 * shown only after plainFileNames has accepted them all.
 */
#include "app/logic/tunnel_bridge/connect_failure_text.h"

#include <QtGlobal>
#include <algorithm>
#include <cctype>
#include <vector>

#include "app/core/utils/util_services.h"
#include "app/logic/tunnel_bridge/amnezia_channel.h"
#include "app/logic/tunnel_bridge/method_call.h"
#include "app/logic/tunnel_bridge/notification_labels.h"
#include "app/logic/tunnel_bridge/xray_model_values.h"

namespace app {

namespace {

constexpr std::size_t kFileNameLimit = 64;
constexpr std::size_t kFileCountLimit = 4;

// The reply's file name is the other side's text: only a plain, short file name is shown.
bool isPlainFileName(const std::string& text) {
  // 64 characters pass, 65 do not. The leading dot rules out "." and ".."; path separators and
  // spaces fail the character test below.
  if (text.empty() || text.size() > kFileNameLimit || text.front() == '.') return false;
  // Taken as unsigned char because std::isalnum is undefined for negative values, which bytes
  // above 127 could otherwise give.
  return std::all_of(text.begin(), text.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '.' || c == '-' || c == '_';
  });
}

// The reply names the missing files as "a.dll, b.dll"; nothing when any of them is not plain.
std::vector<std::string> plainFileNames(const std::string& text) {
  std::vector<std::string> names;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(", ", start);
    // In "a.dll, b.dll" the comma is at 5, so the first name is "a.dll" and the search goes on at
    // 7. Without a further comma the rest of the text is the last name.
    names.push_back(text.substr(start, comma == std::string::npos ? comma : comma - start));
    // All or nothing: a fifth name or a single bad one drops the whole list. An empty text yields
    // one empty name and is dropped as well.
    if (names.size() > kFileCountLimit || !isPlainFileName(names.back())) return {};
    if (comma == std::string::npos) return names;
    start = comma + 2;
  }
}

}  // namespace

std::optional<std::string> componentFailureText(const UtilServices& services,
                                                const std::exception& failure) {
  const auto* reply = dynamic_cast<const ChannelError*>(&failure);
  if (!reply) return std::nullopt;
  if (reply->code() == "engine_unavailable") return services.translate("tunnelEnginesMissing");
  if (reply->code() != "missing_component") return std::nullopt;
  const auto names = plainFileNames(reply->message());
  if (names.empty()) return services.translate("connectionFailedMessage");
  // The message can be shown whole, since each name in it has passed the check.
  return translateWithArgument(
      services, names.size() == 1 ? "componentMissing" : "componentsMissing", reply->message());
}

std::string connectFailureText(const UtilServices& services, const std::exception& failure) {
  qWarning("orvanta: the connect failed: %s", failure.what());
  if (auto text = componentFailureText(services, failure)) return *text;
  const auto* reply = dynamic_cast<const ChannelError*>(&failure);
  if (dynamic_cast<const EnvelopeError*>(&failure) ||
      dynamic_cast<const UnsafeServerConfigError*>(&failure) ||
      (reply && reply->code() == "bad_config"))
    return services.translate("serverSettingsUnusable");
  return services.translate("connectionFailedMessage");
}

}  // namespace app

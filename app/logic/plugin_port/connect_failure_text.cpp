/*
 * Turns the exception of a failed connect into one translated sentence for the user and logs its
 * raw text. Failures of a component are tried first, then unusable server settings, and the
 * general message covers the rest, so a connect failure always gets a text.
 */
#include "app/logic/plugin_port/connect_failure_text.h"

#include <QtGlobal>
#include <algorithm>
#include <cctype>

#include "app/core/utils/util_services.h"
#include "app/logic/plugin_port/amnezia_channel.h"
#include "app/logic/plugin_port/method_call.h"
#include "app/logic/plugin_port/notification_labels.h"
#include "app/logic/plugin_port/xray_model_values.h"

namespace app {

namespace {

constexpr std::size_t kFileNameLimit = 64;

// The reply's file name is the other side's text: only a plain, short file name is shown.
bool isPlainFileName(const std::string& text) {
  // The leading dot is refused so that names such as ".." do not pass; path separators fail the
  // character test below.
  if (text.empty() || text.size() > kFileNameLimit || text.front() == '.') return false;
  // The characters are taken as unsigned because isalnum is undefined for negative values, which
  // bytes above 127 can be as plain char.
  return std::all_of(text.begin(), text.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '.' || c == '-' || c == '_';
  });
}

}  // namespace

std::optional<std::string> componentFailureText(const UtilServices& services,
                                                const std::exception& failure) {
  const auto* reply = dynamic_cast<const ChannelError*>(&failure);
  if (!reply) return std::nullopt;
  if (reply->code() == "engine_unavailable") return services.translate("tunnelEnginesMissing");
  // No value means that the failure is not about a component, and the caller chooses its own text.
  if (reply->code() != "missing_component") return std::nullopt;
  if (!isPlainFileName(reply->message())) return services.translate("connectionFailedMessage");
  return translateWithArgument(services, "componentMissing", reply->message());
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

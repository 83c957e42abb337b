/*
 * Turns a press of the emergency button into a start or a stop of the tunnel, and decides when and
 * how the button shows. press() is the guarded entry: it holds busy_ while run() works and then
 * emits pressFinished(). run() chooses by the controller's vpnStatus, the same value look() reads,
 * so the action follows what the button shows.
 */
#include "app/view/widgets/emergency_connect.h"

#include <QByteArray>
#include <QStringDecoder>

#include "app/core/context.h"
#include "app/data/network/api_session.h"
#include "app/data/storage/process_values.h"
#include "app/data/storage/stored_settings_helpers.h"
#include "app/logic/controllers/main_controller.h"
#include "app/logic/plugin_port/conf.h"
#include "app/logic/plugin_port/method_call.h"
#include "app/logic/plugin_port/v2ray_channel.h"
#include "app/logic/ui/ui_services.h"
#include "app/view/l10n/translations.h"

namespace app {

bool emergencyButtonVisible(const QString& forceConfig, bool isConnectedNormalVpn,
                            bool isConnectedToForceVpn) {
  // An emergency connection in use is enough by itself, even when the configuration is empty.
  return (!forceConfig.isEmpty() && !isConnectedNormalVpn) || isConnectedToForceVpn;
}

EmergencyLook emergencyLookFor(ReqStatus status) {
  switch (status) {
    case ReqStatus::LOADING:
      return {kEmergencyActiveColor, EmergencyLook::Content::progress};
    case ReqStatus::SUCCESS:
      return {kEmergencyActiveColor, EmergencyLook::Content::stop};
    // A failed attempt looks like the idle state, so the button offers to connect again.
    case ReqStatus::INITIAL:
    case ReqStatus::FAILED:
      break;
  }
  return {kEmergencyIdleColor, EmergencyLook::Content::connect};
}

std::optional<std::string> decodeForceConfig(const QString& forceConfig) {
  // Without the abort option invalid characters would be skipped: "TWFu" decodes to "Man", but
  // "TW!u" gives nothing.
  const auto decoded = QByteArray::fromBase64Encoding(forceConfig.trimmed().toLatin1(),
                                                      QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) return std::nullopt;
  // Stateless makes a character cut off at the end count as an error instead of being kept for a
  // next call.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = utf8.decode(*decoded);
  // Asked only after the conversion to QString above, which is what runs the decoder.
  if (utf8.hasError()) return std::nullopt;
  return text.toStdString();
}

bool EmergencyConnect::visible() const {
  auto& values = context_.get<ProcessValues>();
  return emergencyButtonVisible(context_.get<ApiSession>().forceConfig,
                                values.isConnectedNormalVpn(), values.isConnectedToForceVpn());
}

EmergencyLook EmergencyConnect::look() const {
  return emergencyLookFor(context_.get<MainController>().vpnStatus);
}

QCoro::Task<> EmergencyConnect::press() {
  if (busy_) co_return;
  busy_ = true;
  // Whatever run() throws ends here, so busy_ is cleared and the signal sent after a failure too;
  // otherwise later presses would be ignored.
  try {
    co_await run();
  } catch (...) {
  }
  // Cleared before the signal, so its receivers already see busy() false.
  busy_ = false;
  emit pressFinished();
}

QCoro::Task<> EmergencyConnect::run() {
  auto text = decodeForceConfig(context_.get<ApiSession>().forceConfig);
  // A value that cannot be decoded ends the press before the flag, the client or the tunnel is
  // touched.
  if (!text) co_return;
  auto& session = context_.get<ApiSession>();
  const ReqStatus status = context_.get<MainController>().vpnStatus;
  if (status == ReqStatus::LOADING || status == ReqStatus::SUCCESS) {
    // The flag and the client change before the wait, so they stay changed even if the stop call
    // throws.
    setIsConnectedToForceVpn(context_, false);
    session.setApiClient(buildHttp(context_));
    try {
      auto stop = invokeMethod(conf::channel(context_), "stopVpnTunnel");
      co_await std::move(stop);
    } catch (const std::exception&) {
      // No messenger: there is no tunnel to stop either.
    }
    co_return;
  }
  session.setApiClient(buildHttp(context_));
  setIsConnectedToForceVpn(context_, true);
  bool failed = false;
  // Named values, not temporaries of the awaiting expression (GCC 12 destroys those twice).
  V2rayCoreConfig config{std::move(*text), std::nullopt};
  std::string label = "VPN";
  try {
    auto connect = context_.get<V2rayChannel>().toggleV2rayVpn(std::move(label),
                                                               std::move(config), false, true);
    co_await std::move(connect);
  } catch (const std::exception&) {
    failed = true;
  }
  if (failed)
    context_.get<Feedback>().showError(context_.get<Translations>().tr("connectionFailedMessage"));
}

}  // namespace app

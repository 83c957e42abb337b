#pragma once

#include <qcoro/qcorotask.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "app/core/constant/enums.h"
#include "app/data/models/json_access.h"
#include "app/logic/tunnel_bridge/connect_envelope.h"
#include "app/logic/tunnel_bridge/still_wanted.h"

namespace app {

class Context;

// A server input the envelope cannot be built from; what() is the text the user sees.
class EnvelopeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The AmneziaWG and OpenVPN bridge: fills WARP keys, assembles the OpenVPN configuration with
// its Cloak front end and sends the connect to the Windows program. Lives in the Context.
class AmneziaChannel {
 public:
  explicit AmneziaChannel(Context& ctx) : ctx_(ctx) {}

  // Sends the notification labels and then the envelope. Never throws: nothing on success,
  // else the translated text the user reads (connect_failure_text.h; the detail is logged). The
  // channel object must outlive the task while `stillWanted` says yes: it is used again after
  // each answer. When `stillWanted` says no after the WARP registration or the labels, the
  // envelope is not sent, nothing is reported and neither the channel nor its Context is touched.
  QCoro::Task<std::optional<std::string>> connect(ProtocolType protocol,
                                                  std::optional<Json> authorization,
                                                  std::string description,
                                                  std::optional<std::string> serverHost,
                                                  StillWanted stillWanted = {});

  // The envelope text as sent for these inputs, WARP keys filled; throws on a failure.
  QCoro::Task<std::string> prepareEnvelopeText(ProtocolType protocol,
                                               std::optional<Json> authorization,
                                               std::string description,
                                               std::optional<std::string> serverHost);

  // Throws EnvelopeError for an unknown protocol or an unusable OpenVPN authorization.
  ConnectEnvelope buildEnvelope(ProtocolType protocol, const std::optional<Json>& authorization,
                                const std::string& description, const std::string& dns1,
                                const std::string& dns2,
                                const std::optional<std::string>& serverHost);

  // The OpenVPN configuration text: the directives, then the ca, cert, key, tls-auth and
  // tls-crypt blocks that are given, and a final newline.
  static std::string _assembleOvpn(const Json& map);
  // The host of the first "remote " line, "" when there is none.
  static std::string _extractOvpnRemote(const std::string& text);
  // The envelope's protocol name and configuration member; throws EnvelopeError for unknown.
  static std::pair<std::string, std::string> _protoKeys(ProtocolType protocol);

 private:
  // An AmneziaWG authorization decoded from its text and with its WARP keys filled.
  QCoro::Task<std::optional<Json>> resolveAuthorization(ProtocolType protocol,
                                                        std::optional<Json> authorization,
                                                        StillWanted stillWanted = {});
  // The compact JSON of buildEnvelope with the selected DNS pair.
  std::string envelopeText(ProtocolType protocol, const std::optional<Json>& authorization,
                           const std::string& description,
                           const std::optional<std::string>& serverHost);

  Context& ctx_;
};

}  // namespace app

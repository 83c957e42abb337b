/*
 * Supplies a full set of engines that start nothing: a connect writes or logs its reason and
 * returns false, without calling the state callback.
 */
#include "host/unavailable_engines.h"

namespace host {

UnavailableEngines::UnavailableEngines(NativeLog& log) : xray_(log), openvpn_(log), awg_(log) {}

// The result holds references to this object's members, so this object must outlive each copy of
// it.
TunnelEngines UnavailableEngines::engines() {
  return TunnelEngines{xray_, openvpn_, awg_, hotspot_, routes_, firewall_};
}

// `error` is written without a null check, so the caller must pass a string.
bool UnavailableEngines::Xray::Connect(const std::string&, ConnectionStateCallback,
                                       std::string* error) {
  *error = "the Xray engine is not part of this build";
  log_.Enqueue("[orvanta/xray] connect failed: " + *error);
  return false;
}

bool UnavailableEngines::OpenVpn::Connect(const std::string&, ConnectionStateCallback,
                                          std::string* error) {
  *error = "the OpenVPN engine is not part of this build";
  ChannelLog(log_, "OpenVPN connect failed: " + *error);
  return false;
}

bool UnavailableEngines::Awg::BuildAwgConfig(const std::string&, std::string* config,
                                             std::string*) {
  // Accepted, so that the failure arrives the way every connect failure does: as state 32.
  config->clear();
  // The text stays empty, which Connect below ignores, and the reason is left untouched.
  return true;
}

// There is no error parameter here, so the log line is what carries the reason.
bool UnavailableEngines::Awg::Connect(const std::string&, ConnectionStateCallback) {
  ChannelLog(log_, "AWG tunnel failed: AmneziaWG is not part of this build");
  return false;
}

// The inherited StartHotspotFor forwards here, so both ways to start get this refusal.
bool UnavailableEngines::Hotspot::StartHotspot(const std::string&, std::string* error) {
  *error = "Mobile Hotspot sharing is not part of this build";
  return false;
}

}  // namespace host

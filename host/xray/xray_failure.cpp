/*
 * Turns the error of a failed Xray connect into one line of English. Causes that need no more have
 * a fixed text; the others add or pass on the detail the error carries.
 */
#include "host/xray/xray_failure.h"

namespace host {
namespace {

// An empty place adds nothing, so the sentence still reads whole.
std::string At(const std::string& place) { return place.empty() ? "" : " at " + place; }

}  // namespace

std::string XrayFailureText(const XrayError& error) {
  using F = XrayFailure;
  // There is no default case, so a compiler that checks enum switches can report an enumerator
  // without a text; a value outside the enum reaches the last return.
  switch (error.failure) {
    case F::kAlreadyRunning:
      return "a connection is already running";
    case F::kEnvelopeNotObject:
      return "envelope is not a valid JSON object";
    case F::kNoConfigData:
      return "envelope has no xray_config_data object";
    case F::kConfigEmpty:
      return "xray_config_data.config is empty";
    case F::kConfigNotJson:
      return "xray_config_data.config is not valid JSON";
    case F::kNoSocksInbound:
      return "xray config has no socks inbound to relay into";
    case F::kSocksPortOutOfRange:
      return "xray config's socks inbound port is outside 1-65535";
    case F::kConfigNamesAssetFile:
      return "xray config names an asset file of its own" + At(error.detail);
    case F::kInboundBeyondLoopback:
      return "xray config has an inbound that listens beyond loopback" + At(error.detail);
    case F::kConfigValueRefused:
      return "xray config has a value the core may not be given" + At(error.detail);
    case F::kLibraryNotLoaded:
    case F::kConfigNotWritten:
      // The detail is the whole text here, so an empty detail gives an empty text.
      return error.detail;
    case F::kCoreNotStarted:
      return "xray failed to start: " + error.detail;
    case F::kSocksNotListening:
      return "xray's socks inbound never started listening";
    case F::kNoTunInterface:
      return "the tun interface could not be created";
  }
  return "xray connect failed";
}

}  // namespace host

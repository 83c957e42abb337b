#pragma once

#include <string>

#include "host/connect_failure.h"

namespace host {

// Why an Xray connect failed.
enum class XrayFailure {
  kAlreadyRunning,
  kEnvelopeNotObject,
  kNoConfigData,
  kConfigEmpty,
  kConfigNotJson,
  kNoSocksInbound,
  kSocksPortOutOfRange,
  kConfigNamesAssetFile,   // detail: the place of the value
  kInboundBeyondLoopback,  // detail: the place of the value
  kConfigValueRefused,     // detail: the place of the value
  kLibraryNotLoaded,       // detail: the loader's message
  kConfigNotWritten,       // detail: the writer's message
  kCoreNotStarted,         // detail: the core's answer
  kSocksNotListening,
  kNoTunInterface,
};

using XrayError = ConnectError<XrayFailure>;
using XrayOutcome = ConnectOutcome<XrayFailure>;

// The text the channel logs and the tests read.
std::string XrayFailureText(const XrayError& error);

}  // namespace host

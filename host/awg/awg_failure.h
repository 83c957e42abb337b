#pragma once

#include <string>

#include "host/connect_failure.h"

namespace host {

// Why an AmneziaWG connect failed.
enum class AwgFailure {
  kConfigNotWritten,  // detail: the writer's message
  kTunnelNotStarted,  // detail: the service control's message
  kNoAdapter,         // the service ran but never created its adapter; detail as above
};

using AwgError = ConnectError<AwgFailure>;
using AwgOutcome = ConnectOutcome<AwgFailure>;

// The text the channel logs.
std::string AwgFailureText(const AwgError& error);

}  // namespace host

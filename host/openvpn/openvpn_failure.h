#pragma once

#include <string>

#include "host/connect_failure.h"

namespace host {

// Why an OpenVPN connect (with its Cloak front end) failed.
enum class OpenVpnFailure {
  kAlreadyRunning,
  kEnvelopeNotObject,
  kNoConfigData,
  kConfigEmpty,
  kDirectiveRefused,   // detail: the directive
  kConfigLineRefused,  // detail: the line's number and why
  kNoExecutableDirectory,
  kConfigNotWritten,  // detail: the writer's message
  kNoManagementPort,
  kNoManagementPassword,
  kPasswordFileNotWritten,
  kOpenVpnNotStarted,
  // The Cloak front end.
  kCloakConfigEmpty,
  kCloakConfigNotBase64,
  kCloakConfigNotObject,
  kCloakValueOutOfRange,  // detail: the member's name
  kCloakNoRemoteHost,
  kCloakRemoteHostInvalid,
  kCloakRemotePortInvalid,
  kCloakProxyMethodInvalid,
  kRemoteHostInvalid,
  kRemotePortInvalid,
  kCloakConfigNotWritten,  // detail: the writer's message
  kCloakNotStarted,
};

using OpenVpnError = ConnectError<OpenVpnFailure>;
using OpenVpnOutcome = ConnectOutcome<OpenVpnFailure>;

// The text the channel logs and the tests read.
std::string OpenVpnFailureText(const OpenVpnError& error);

}  // namespace host

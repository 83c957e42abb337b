/*
 * Turns an OpenVPN connect error into readable text with one switch over its failure code. Codes
 * that carry a detail put it into the text; the others ignore it.
 */
#include "host/openvpn/openvpn_failure.h"

namespace host {

std::string OpenVpnFailureText(const OpenVpnError& error) {
  using F = OpenVpnFailure;
  // There is no default label, so a compiler that warns about unhandled enumerators can point at a
  // failure added without its text.
  switch (error.failure) {
    case F::kAlreadyRunning:
      return "a connection is already running";
    case F::kEnvelopeNotObject:
      return "envelope is not a valid JSON object";
    case F::kNoConfigData:
      return "envelope has no openvpn_config_data object";
    case F::kConfigEmpty:
      return "openvpn_config_data.config is empty";
    case F::kDirectiveRefused:
      return "openvpn config directive '" + error.detail + "' is not allowed";
    case F::kConfigLineRefused:
      return "openvpn config line " + error.detail;
    case F::kNoExecutableDirectory:
      return "could not resolve executable directory";
    case F::kConfigNotWritten:
      // The detail is the whole message here, without a prefix like the one for the Cloak file
      // below, so an empty detail gives an empty text.
      return error.detail;
    case F::kNoManagementPort:
      return "could not reserve a management port";
    case F::kNoManagementPassword:
      return "could not make a management password";
    case F::kPasswordFileNotWritten:
      return "could not write the management password file";
    case F::kOpenVpnNotStarted:
      return "could not start openvpn.exe";
    case F::kCloakConfigEmpty:
      return "cloak_config_data.config is empty";
    case F::kCloakConfigNotBase64:
      return "cloak_config_data.config is not valid base64";
    case F::kCloakConfigNotObject:
      return "cloak_config_data.config is not a JSON object";
    case F::kCloakValueOutOfRange:
      return "cloak config " + error.detail + " is out of range";
    case F::kCloakNoRemoteHost:
      return "cloak config has no RemoteHost";
    case F::kCloakRemoteHostInvalid:
      return "cloak config RemoteHost is not a valid host";
    case F::kCloakRemotePortInvalid:
      return "cloak config RemotePort is not a port number (1-65535)";
    case F::kCloakProxyMethodInvalid:
      return "cloak config ProxyMethod may hold only letters, digits, _ and -";
    case F::kRemoteHostInvalid:
      return "openvpn config's remote host is not a valid host";
    case F::kRemotePortInvalid:
      return "openvpn config's remote port is not a port number (1-65535)";
    case F::kCloakConfigNotWritten:
      return "could not write cloak config: " + error.detail;
    case F::kCloakNotStarted:
      return "could not start ck-client.exe";
  }
  // Reached only by a value outside the cases above, such as a cast integer; without it the
  // function would end with no return value, which is undefined behaviour.
  return "openvpn connect failed";
}

}  // namespace host

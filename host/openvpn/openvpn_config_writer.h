#pragma once

#include "host/openvpn/openvpn_config_model.h"
#include "host/owned/wiped_text.h"

namespace host {

// The configuration openvpn.exe is given: each directive written from its checked words, each
// inline block from its decoded objects, one a line, so that ParseOpenVpnConfig reads the same
// configuration back from it.
WipedText WriteOpenVpnConfig(const OpenVpnConfig& config);

}  // namespace host

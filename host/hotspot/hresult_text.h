#pragma once

#include <string>

#include "host/platform/tethering.h"

namespace host {

// "0x" and eight upper-case hexadecimal digits, for example "0x80070490".
std::string HresultText(platform::HResult result);

}  // namespace host

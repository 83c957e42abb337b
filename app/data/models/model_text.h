#pragma once

#include <string>

#include "app/data/models/login_rp.h"
#include "app/data/models/protocols.h"

namespace app {

// The compact JSON text of a group and of a dashboard, byte for byte as json::dump(toJson())
// writes it, made a server at a time: the whole document of an account's thousands of servers
// took several times the model's own memory while it was written out.
std::string protocolsText(const Protocols& group);
std::string loginRpText(const LoginRp& dashboard);

}  // namespace app

#pragma once

namespace app {

class Context;

// True when a session token is stored.
bool isUserLogin(Context& ctx);

}  // namespace app

#pragma once

namespace app {

class Context;

// Makes ctx.get<MainControllerPort>() reach the context's MainController (created at its first
// lookup), so that the backend client's device-limit calls land there, and ctx.get<SessionExpiry>()
// the sign-out that follows a refused session. Call once at start-up, before the first backend
// request.
void registerMainControllerPort(Context& ctx);

// Makes the dashboard and fast-connect ports reach the context's MainController and installs the
// storage hook that resets the controller after the cache has been cleared. Call once at start-up.
void registerMainControllerAccountPorts(Context& ctx);

}  // namespace app

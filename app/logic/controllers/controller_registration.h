#pragma once

namespace app {

class Context;

// Makes ctx.get<MainControllerPort>() reach the connection and account controllers, so that the
// backend client's device-limit calls land there, and ctx.get<SessionExpiry>() the session
// controller's end of a refused session. Call once at start-up, before the first backend
// request.
void registerControllerPorts(Context& ctx);

// Makes the dashboard and fast-connect ports reach their controllers and installs the storage
// hook that resets the controllers after the cache has been cleared. Call once at start-up.
void registerControllerHooks(Context& ctx);

}  // namespace app

#pragma once

namespace app {

class Context;

// Makes ctx.get<MainControllerPort>() reach the context's MainController (created at its first
// lookup), so that the backend client's session-expiry and device-limit calls land there. Call
// once at start-up, before the first backend request.
void registerMainControllerPort(Context& ctx);

}  // namespace app

#pragma once

namespace app {

class Context;
class AccountController;
class ConnectionController;

// Makes ctx.get<MainControllerPort>() reach the connection and account controllers, so that the
// backend client's device-limit calls land there, and ctx.get<SessionExpiry>() the session
// controller's end of a refused session. Call once at start-up, before the first backend
// request.
void registerControllerPorts(Context& ctx);

// Installs the storage hook that resets the controllers after the cache has been cleared. Call
// once at start-up.
void registerControllerHooks(Context& ctx);

// Makes the connection's requests for fast connect reach the fast-connect controller: the
// connection calls no controller back. Call once the connection controller is made.
void connectControllerSignals(Context& ctx, ConnectionController& connection);

// Makes the connected-state services and the selection follow the connection: its tunnel coming
// up, going and being made, and the program's return to the foreground. Each follower is looked
// up at each signal, as it was when the connection called it. Call once the connection
// controller is made.
void followConnection(Context& ctx, ConnectionController& connection);

// Makes the selection follow each dashboard the account applies. Call once the account
// controller is made.
void followAccount(Context& ctx, AccountController& account);

}  // namespace app

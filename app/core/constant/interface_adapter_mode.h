#pragma once

namespace app {

// How the tunnel is offered to the system; stored by its name under "interfaceAdapterKey".
enum class InterfaceAdapterMode { TUNNEL, PROXY };

}  // namespace app

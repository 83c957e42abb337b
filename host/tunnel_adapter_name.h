#pragma once

namespace host {

// The name of the tunnel adapter, and the alias under which Windows lists it. The AmneziaWG
// tunnel service takes it as its tunnel name, which also names its userspace-protocol pipe.
inline constexpr const char* kTunnelAdapterAlias = "Orvanta";

}  // namespace host

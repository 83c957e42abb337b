#include "app/logic/tunnel_bridge/xray_model_values.h"

namespace app {

void refuseServerConfig(const std::string& why) { throw UnsafeServerConfigError(why); }

}  // namespace app

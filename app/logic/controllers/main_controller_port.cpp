#include "app/logic/controllers/main_controller_port.h"

#include "app/core/context.h"
#include "app/core/utils/detached_task.h"
#include "app/data/network/api_ports.h"
#include "app/logic/controllers/main_controller.h"

namespace app {

namespace {

class MainControllerPortAdapter : public MainControllerPort {
 public:
  explicit MainControllerPortAdapter(Context& ctx) : ctx_(ctx) {}

  bool isVpnConnected() override { return controller().vpnStatus == ReqStatus::SUCCESS; }
  void toggleVpn() override { startDetached(controller().toggleVpn()); }
  void goForceToRestrictDevice(const OverflowDevices& devices) override {
    controller().goForceToRestrictDevice(devices);
  }
  void notifyListeners() override { controller().notifyListeners(); }

 private:
  MainController& controller() { return ctx_.get<MainController>(); }
  Context& ctx_;
};

}  // namespace

void registerMainControllerPort(Context& ctx) {
  ctx.registerFactory<MainControllerPort>(
      [](Context& c) { return std::make_unique<MainControllerPortAdapter>(c); });
}

}  // namespace app

#include "app/data/models/shared_dashboard.h"

#include <gtest/gtest.h>

namespace app {
namespace {

LoginRp withDevices(std::vector<std::string> ids) {
  LoginRp rp;
  rp.data.emplace();
  rp.data->user.emplace();
  rp.data->user->devices.emplace();
  for (std::string& id : ids) rp.data->user->devices->push_back(Device{.id = std::move(id)});
  return rp;
}

// The store writes out the dashboard it was handed while the screens keep using it: a device
// removed meanwhile reaches the screens' dashboard, never the one being written out, and a change
// while nothing else holds it is made in place.
TEST(SharedDashboardTest, AChangeWhileSharedLeavesTheSharedOneAsItWas) {
  SharedDashboard held = withDevices({"a", "b"});
  const LoginRp* before = &*std::as_const(held);
  std::shared_ptr<const LoginRp> written = held.share();
  held->data->user->devices->pop_back();
  EXPECT_EQ(written->data->user->devices->size(), 2u);
  EXPECT_EQ(std::as_const(held)->data->user->devices->size(), 1u);
  EXPECT_NE(&*std::as_const(held), before);

  written.reset();
  const LoginRp* alone = &*std::as_const(held);
  held->data->user->devices->clear();
  EXPECT_EQ(&*std::as_const(held), alone);
}

}  // namespace
}  // namespace app

/*
 * Gives a test fixture short names for the controllers of its Context. Each accessor goes through
 * the private get, which casts the mixin to the fixture and asks its ctx() for the controller
 * type. Nothing is stored here, so each call is a fresh lookup in whatever context the fixture
 * returns.
 */
#pragma once

#include "app/core/context.h"
#include "app/logic/controllers/account_controller.h"
#include "app/logic/controllers/connected_info_controller.h"
#include "app/logic/controllers/connection_controller.h"
#include "app/logic/controllers/emergency_connect_controller.h"
#include "app/logic/controllers/fast_connect_controller.h"
#include "app/logic/controllers/server_selection_controller.h"
#include "app/logic/controllers/session_controller.h"

namespace test_support {

// The controllers of a fixture's Context by name, for a fixture `F` with a public `ctx()`:
// `class F : public Base, public ControllerLookups<F>`.
template <class Fixture>
class ControllerLookups {
 public:
  app::ConnectionController& connection() { return get<app::ConnectionController>(); }
  app::EmergencyConnectController& emergency() { return get<app::EmergencyConnectController>(); }
  app::ServerSelectionController& selection() { return get<app::ServerSelectionController>(); }
  app::ConnectedInfoController& connectedInfo() { return get<app::ConnectedInfoController>(); }
  app::AccountController& account() { return get<app::AccountController>(); }
  app::SessionController& session() { return get<app::SessionController>(); }
  app::FastConnectController& fastConnector() { return get<app::FastConnectController>(); }

 private:
  template <class Controller>
  Controller& get() {
    // The cast holds only if Fixture itself derives from ControllerLookups<Fixture>. The word
    // `template` is required because the type of ctx() depends on Fixture.
    return static_cast<Fixture&>(*this).ctx().template get<Controller>();
  }
};

}  // namespace test_support

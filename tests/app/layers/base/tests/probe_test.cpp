// A test may use every layer.
#include "app/logic/controllers/main_controller.h"
#include "host/tunnel.h"
#include "tests/support/event_loop.h"

int main() { return controllerValue() + tunnelState() + drainEvents() == 0; }

/*
 * Passes controllerValue() on through a function compiled in its own source.
 */
#include "app/logic/controllers/main_controller.h"

#include "app/data/storage/shared_store.h"

int controllerCalls() { return controllerValue(); }

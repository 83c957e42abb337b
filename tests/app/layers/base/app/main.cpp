/*
 * Returns the controller's sum unchanged as the application's entry value.
 */
#include "app/logic/controllers/main_controller.h"

int appEntry() { return controllerValue(); }

// A core source compiled only by a test: its own layer still holds.
#include "app/logic/controllers/main_controller.h"

// The upward reach, spelled with angle brackets.
#pragma once

#include <app/logic/controllers/main_controller.h>

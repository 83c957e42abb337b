// A header of another extension.
#pragma once

#include "app/logic/controllers/main_controller.h"

// The upward reach, relative to the including file.
#include "../../logic/controllers/main_controller.h"

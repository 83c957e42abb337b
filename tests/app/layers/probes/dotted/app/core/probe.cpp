// The upward reach, behind a ".." step inside the layer's own folder.
#include "app/core/../logic/controllers/main_controller.h"

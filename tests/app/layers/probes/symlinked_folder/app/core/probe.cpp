// A folder of the layer that is a link to one above.
#include "app/core/linked/controllers/main_controller.h"

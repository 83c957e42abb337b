// A header of the layer's own folder that is a link to one above.
#include "app/core/alias.h"

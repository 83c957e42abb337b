// A bare name, found through an include folder the layer's target was given.
#include "main_controller.h"

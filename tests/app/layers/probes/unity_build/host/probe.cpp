// The tunnel logic reaching into the application, from inside a unity file.
#include "app/core/context.h"

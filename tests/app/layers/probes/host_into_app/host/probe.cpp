// The tunnel logic reaching into the application.
#include "app/core/context.h"

#include "app/core/angled_upward.h"

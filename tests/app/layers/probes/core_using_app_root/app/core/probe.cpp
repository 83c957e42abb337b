#include "app/entry_values.h"

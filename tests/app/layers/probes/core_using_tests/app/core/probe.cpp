// The program's code reaching into the tests' support.
#include "tests/support/event_loop.h"

// The engine reaching into the program it carries.
#include "../host/tunnel.h"

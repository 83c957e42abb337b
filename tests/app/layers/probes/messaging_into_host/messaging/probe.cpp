// The messaging layer reaching into the program above it.
#include "../host/tunnel.h"

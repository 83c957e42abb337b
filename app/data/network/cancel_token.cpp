#include "app/data/network/cancel_token.h"

#include "app/data/datastores/cancel_token.h"

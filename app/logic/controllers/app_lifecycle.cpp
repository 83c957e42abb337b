#include "app/logic/controllers/app_lifecycle.h"

// An unbalanced bracket on the line before: [
#include "app/logic/controllers/main_controller.h"

#pragma once

#include "app/core/context.h"

#include "app/core/reach.hpp"

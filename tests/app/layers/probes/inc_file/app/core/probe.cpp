#include "app/core/reach.inc"

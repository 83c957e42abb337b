/*
 * Returns 0 inline, adding nothing to the probe test's sum.
 */
#pragma once

inline int drainEvents() { return 0; }

/*
 * Supplies the constant 2 inline, so several sources may include it.
 */
#pragma once

inline int contextValue() { return 2; }

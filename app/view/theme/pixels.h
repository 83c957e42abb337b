// Whole pixels of a length in the scaled design units of ScreenUtil, which are fractional.
#pragma once

#include <algorithm>
#include <cmath>

namespace app {

// To the nearest pixel.
inline int nearestPixels(double v) { return static_cast<int>(std::lround(v)); }

// To the nearest pixel, at least one: a line or a gap the scale makes thinner still shows.
inline int visiblePixels(double v) { return std::max(1, static_cast<int>(v + 0.5)); }

// To the nearest pixel, none at the least.
inline int nonNegativePixels(double v) { return std::max(0, static_cast<int>(v + 0.5)); }

}  // namespace app

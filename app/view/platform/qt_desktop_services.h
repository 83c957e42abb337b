#pragma once

#include <optional>

class QWidget;

namespace app {

class Context;

// Places the Qt implementations of the desktop facilities in the Context, each unless one is
// already there. `view` is the engine's view: its top-level window is the program's window.
void installQtDesktopServices(Context& context, QWidget* view);

// The logical (device-independent) height of the primary screen; none without a screen.
std::optional<double> primaryScreenLogicalHeight();
// A screen's logical height from its height in pixels and its device pixel ratio; none when
// either cannot be read.
std::optional<double> logicalHeightFor(std::optional<int> pixels, double devicePixelRatio);

}  // namespace app

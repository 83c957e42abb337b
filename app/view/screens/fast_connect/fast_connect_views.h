#pragma once

#include <functional>

class QWidget;

namespace app {

class Context;

// The round bolt button that starts the search (dimmed while `enabled` is false; it reacts to
// taps in both looks) and the button of the running search (a tap stops the search and goes
// home; the kit's button does that itself).
QWidget* makeBoltButton(Context& context, std::function<void()> onTap, QWidget* parent);
void setBoltEnabledLook(QWidget* bolt, bool enabled);
QWidget* makeConnectingButton(Context& context, QWidget* parent);

}  // namespace app

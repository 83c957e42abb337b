#pragma once

class QLabel;

namespace app {

// Keeps the label's text at the reading start edge of its layout direction (right for a
// right-to-left language), whatever script the text itself is in; follows later changes of the
// direction.
void alignToStart(QLabel& label);

}  // namespace app

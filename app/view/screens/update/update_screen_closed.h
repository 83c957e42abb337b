#pragma once

namespace app {

class Context;

// The mark that the update screen has been closed (false at start, never reset), kept in the
// home screen's flags: home reads it before it shows the held-back in-app notifications.
void markUpdateScreenClosed(Context& context);
bool updateScreenClosed(Context& context);

}  // namespace app

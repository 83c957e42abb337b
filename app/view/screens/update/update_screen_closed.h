#pragma once

namespace app {

class Context;

// The process-wide mark that the update screen has been closed (false at start, never reset);
// the home screen reads it before it shows the held-back in-app notifications. Lives in the
// Context.
struct UpdateScreenState {
  bool updateScreenClosed = false;
};

void markUpdateScreenClosed(Context& context);
bool updateScreenClosed(Context& context);

}  // namespace app

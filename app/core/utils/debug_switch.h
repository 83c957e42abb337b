#pragma once

namespace app {

// Whether this build talks to the debug API and keeps the debug log; never in a release.
bool isDebugApi();

}  // namespace app

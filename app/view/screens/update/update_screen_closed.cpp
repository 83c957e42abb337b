/*
 * Sets and reads one flag in the HomeScreenFlags held by the Context; marking it twice changes
 * nothing more.
 */
#include "app/view/screens/update/update_screen_closed.h"

#include "app/core/context.h"
#include "app/view/screens/home/home_screen_flags.h"

namespace app {

void markUpdateScreenClosed(Context& context) {
  context.get<HomeScreenFlags>().updateScreenClosed = true;
}

bool updateScreenClosed(Context& context) {
  return context.get<HomeScreenFlags>().updateScreenClosed;
}

}  // namespace app

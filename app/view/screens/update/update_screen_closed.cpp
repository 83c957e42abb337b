#include "app/view/screens/update/update_screen_closed.h"

#include "app/core/context.h"

namespace app {

void markUpdateScreenClosed(Context& context) {
  context.get<UpdateScreenState>().updateScreenClosed = true;
}

bool updateScreenClosed(Context& context) {
  return context.get<UpdateScreenState>().updateScreenClosed;
}

}  // namespace app

/*
 * Takes a session to exist while the stored encrypted token is non-empty; the token itself is not
 * checked here.
 */
#include "app/logic/controllers/signed_in.h"

#include "app/core/context.h"
#include "app/data/storage/shared_store.h"

namespace app {

bool isUserLogin(Context& ctx) { return !ctx.get<SharedStore>().getEncryptedToken().empty(); }

}  // namespace app

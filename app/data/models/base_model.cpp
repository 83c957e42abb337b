/*
 * Reads answers through readErrorShape, which fills the shared error and message fields and leaves
 * the code untouched.
 */
#include "app/data/models/base_model.h"

namespace app {

void readErrorShape(BaseModel& into, const Json& object) {
  json::requireObject(object, "answer");
  if (json::member(object, "error")) {
    into.error = true;
    // A non-text error throws here, when the flag in `into` is already set.
    into.message = json::optString(object, "error");
  } else {
    into.error = false;
    into.message = json::optString(object, "message");
  }
}

ChangePasswordRp ChangePasswordRp::fromJson(const Json& object) {
  ChangePasswordRp rp;
  readErrorShape(rp, object);
  return rp;
}

JustMessageRp JustMessageRp::fromJson(const Json& object) {
  JustMessageRp rp;
  readErrorShape(rp, object);
  return rp;
}

}  // namespace app

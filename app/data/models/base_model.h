#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/data/models/json_access.h"

namespace app {

// The result of every backend operation.
struct BaseModel {
  std::optional<std::string> message;
  std::optional<std::int64_t> code;
  bool error = false;

  // A generic failure: error set, neither message nor code.
  static BaseModel failure() { return BaseModel{std::nullopt, std::nullopt, true}; }
};

// The reading rule of the small answers: a non-null "error" (which must be a text) makes an
// error result with it as the message; otherwise the message is "message".
void readErrorShape(BaseModel& into, const Json& object);

struct ChangePasswordRp : BaseModel {
  static ChangePasswordRp fromJson(const Json& object);
};

// The answer of the actions that return only a message.
struct JustMessageRp : BaseModel {
  static JustMessageRp fromJson(const Json& object);
};

}  // namespace app

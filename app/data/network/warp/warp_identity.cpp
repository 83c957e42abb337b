/*
 * Converts a WARP identity to and from its JSON object. Reading is lenient and reports no error; a
 * caller finds out through isValid() whether all three texts are there.
 */
#include "app/data/network/warp/warp_identity.h"

namespace app {

namespace {

// Gives a text for whatever the member holds: "abc" stays abc, the number 42 becomes "42", and
// null or a missing member becomes empty.
QString textOf(const nlohmann::ordered_json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return {};
  if (it->is_string()) return QString::fromStdString(it->get<std::string>());
  // The replace handler matters: by default dump() throws on invalid UTF-8 inside a nested text.
  return QString::fromStdString(
      it->dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

}  // namespace

nlohmann::ordered_json WarpIdentity::toJson() const {
  return {{"private_key", privateKey.toStdString()},
          {"public_key", publicKey.toStdString()},
          {"server_pub_key", serverPubKey.toStdString()}};
}

WarpIdentity WarpIdentity::fromJson(const nlohmann::ordered_json& object) {
  // The empty identity returned here fails isValid().
  if (!object.is_object()) return {};
  return {textOf(object, "private_key"), textOf(object, "public_key"),
          textOf(object, "server_pub_key")};
}

}  // namespace app

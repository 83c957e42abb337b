#pragma once

#include <cstddef>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <unordered_map>

#include "app/core/utils/json_limits.h"

namespace app::preferences_file {

// Room for the largest value the application stores, a dashboard text of up to
// json_limits::kMaxTextBytes encrypted as hex (two characters a byte, one block of padding),
// and as much again for everything else.
inline constexpr std::size_t kLargestValueBytes = 2 * (json_limits::kMaxTextBytes + 16);
// The bound of the file's size, for reading and for writing alike.
inline constexpr std::size_t kMaxFileBytes = kLargestValueBytes + json_limits::kMaxTextBytes;

// What the bytes of a preferences file hold.
enum class Kind {
  kEmpty,     // nothing but white space (however long): an empty store
  kObject,    // a JSON object within the bounds
  kUnusable,  // any other text within the size bound: it is moved aside
  kTooLarge,  // more than kMaxFileBytes: not a file the store wrote, so it is kept as it is
};

// The compact text `"name":value` of a member, as dumping the whole object writes it (invalid
// UTF-8 replaced). `holdsText`: the value is a text that stands in it as it is, between the
// quotes after the name (nothing in it or the name needed an escape); textWithin gives it.
struct WrittenMember {
  std::shared_ptr<const std::string> text;
  bool holdsText = false;
};
WrittenMember memberText(const std::string& name, const nlohmann::ordered_json& value);
// The value's text within a written member that holds it (WrittenMember::holdsText).
std::string_view textWithin(const std::string& member);

// The written text of each member of an object, by member name (memberText). A text that its
// written member holds is taken out of the document, null in its place, so that it is kept once.
// Pure: any thread.
using WrittenMembers = std::unordered_map<std::string, WrittenMember>;
WrittenMembers takeWrittenMembers(nlohmann::ordered_json& document);

// For kObject: the object, each text that its written member holds taken out of it (null in its
// place, see takeWrittenMembers), and the written text of each member.
struct Content {
  Kind kind = Kind::kEmpty;
  nlohmann::ordered_json document = nlohmann::ordered_json::object();
  WrittenMembers written;
};

// The content of a file's bytes. Pure: no file and no thread, so the store's open() and the
// fuzzer read the same way. `padded` says that SIMDJSON_PADDING bytes may be read past the end.
Content read(std::string_view bytes, bool padded);

// Sets the member `name` of an object. A new member grows the object by moving its values: the
// vector under nlohmann's ordered map copies every member when it grows (its keys are const), a
// dashboard of tens of megabytes included.
void setMember(nlohmann::ordered_json& document, std::string name, nlohmann::ordered_json value);

}  // namespace app::preferences_file

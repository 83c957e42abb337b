#pragma once

// The accessors of json_access.h for values of a simdjson document, so that one model reader
// serves both. Values the models keep as JSON are converted once to Json. A key that appears
// twice in an object reads as its last value, as nlohmann's parse keeps it.
#include <simdjson.h>

#include <array>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "app/core/utils/fast_json.h"
#include "app/data/models/json_access.h"

// A simdjson value never turns into Json by itself (nlohmann would take it for a text): a
// reader that hands one to a Json-only helper fails to compile instead.
namespace nlohmann {
template <>
struct adl_serializer<simdjson::dom::element, void> {
  template <class BasicJson>
  static void to_json(BasicJson&, const simdjson::dom::element&) = delete;
};
}  // namespace nlohmann

namespace app::json {

// A value of a simdjson document, with the document it belongs to so that the values the models
// keep (RawJson) can hold on to it.
struct FastValue {
  simdjson::dom::element element;
  const SharedDocument* document = nullptr;

  // The root of a parsed document.
  static FastValue root(const FastDocument& parsed) { return {*parsed.root(), &parsed.shared()}; }
};

// The items of a list, as FastValues of the same document.
class FastItems {
 public:
  class Iterator {
   public:
    Iterator(simdjson::dom::array::iterator at, const SharedDocument* document)
        : at_(at), document_(document) {}
    FastValue operator*() const { return {*at_, document_}; }
    Iterator& operator++() {
      ++at_;
      return *this;
    }
    bool operator!=(const Iterator& other) const { return at_ != other.at_; }

   private:
    simdjson::dom::array::iterator at_;
    const SharedDocument* document_;
  };

  FastItems(simdjson::dom::array array, const SharedDocument* document)
      : array_(array), document_(document) {}
  Iterator begin() const { return {array_.begin(), document_}; }
  Iterator end() const { return {array_.end(), document_}; }
  std::size_t size() const { return array_.size(); }

 private:
  simdjson::dom::array array_;
  const SharedDocument* document_;
};

// A hash of a key's length and its first, middle and last bytes: cheap, and enough to tell
// almost any two keys of one object apart. Keys that share all four still work, only slower.
constexpr std::uint32_t keyHash(std::string_view key) {
  std::uint64_t h = key.size();
  if (!key.empty()) {
    h |= static_cast<std::uint64_t>(static_cast<unsigned char>(key.front())) << 16 |
         static_cast<std::uint64_t>(static_cast<unsigned char>(key[key.size() / 2])) << 24 |
         static_cast<std::uint64_t>(static_cast<unsigned char>(key.back())) << 32;
  }
  return static_cast<std::uint32_t>((h * 0x9E3779B97F4A7C15ull) >> 32);
}

// A member's key with its hash; for a key written in the code, the hash is worked out when
// the program is compiled.
struct FastKey {
  template <std::size_t N>
  consteval FastKey(const char (&key)[N])  // NOLINT(google-explicit-constructor)
      : text(key, N - 1), hash(keyHash(text)) {}
  explicit constexpr FastKey(std::string_view key) : text(key), hash(keyHash(key)) {}

  std::string_view text;
  std::uint32_t hash;
};

namespace detail {

// The longest key a KeyTable holds.
inline constexpr std::size_t kMaxKeyLength = 32;

[[gnu::always_inline]] inline std::uint64_t load64(const char* at) {
  std::uint64_t word = 0;
  std::memcpy(&word, at, sizeof word);
  return word;
}
[[gnu::always_inline]] inline std::uint32_t load32(const char* at) {
  std::uint32_t word = 0;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// Whether `key` is `known`, a key of at most kMaxKeyLength bytes. Compared in a few overlapping
// loads chosen from the length, with no loop: an object's keys come in many lengths, and a
// loop's end was mispredicted at nearly every key of every server.
[[gnu::always_inline]] inline bool sameKey(std::string_view known, std::string_view key) {
  const std::size_t n = known.size();
  if (n != key.size()) return false;
  const char* a = known.data();
  const char* b = key.data();
  if (n >= 8) {
    // Eight bytes at 0, at 8 (or less), at n - 16 (or 0) and at n - 8 cover up to 32.
    const std::size_t second = n < 16 ? n - 8 : 8;
    const std::size_t third = n > 16 ? n - 16 : 0;
    return ((load64(a) ^ load64(b)) | (load64(a + second) ^ load64(b + second)) |
            (load64(a + third) ^ load64(b + third)) | (load64(a + n - 8) ^ load64(b + n - 8))) == 0;
  }
  if (n >= 4) return ((load32(a) ^ load32(b)) | (load32(a + n - 4) ^ load32(b + n - 4))) == 0;
  if (n == 0) return true;
  // One to three bytes: the first, the middle and the last are all of them.
  return ((a[0] ^ b[0]) | (a[n / 2] ^ b[n / 2]) | (a[n - 1] ^ b[n - 1])) == 0;
}

// The value kept as a RawJson of its document.
std::optional<RawJson> raw(const std::optional<FastValue>& value);

// Throws the JsonTypeError of a member of the wrong kind.
[[noreturn]] void wrongKind(std::string_view key, std::string_view wanted,
                            const simdjson::dom::element& v);

}  // namespace detail

// The keys a model reader looks up, each with its place in a small table worked out when the
// program is compiled, so that a FastMembers of them is filled in one pass over an object.
class KeyTable {
 public:
  static constexpr std::size_t kMaxKeys = 32;

  consteval KeyTable(std::initializer_list<FastKey> keys) : count_(keys.size()) {
    if (keys.size() > kMaxKeys) throw "too many keys for a table";
    std::size_t i = 0;
    for (const FastKey& key : keys) {
      if (key.text.size() > detail::kMaxKeyLength) throw "a key too long for a table";
      texts_[i] = key.text;
      hashes_[i++] = key.hash;
    }
    for (std::size_t a = 0; a < count_; ++a) {
      for (std::size_t b = a + 1; b < count_; ++b) {
        if (texts_[a] == texts_[b]) throw "a key given twice";
      }
    }
    // The first multiplier that gives each key a place of its own.
    for (std::uint32_t m = 0x9E3779B1u;; m += 2) {
      if (m < 0x9E3779B1u) throw "keys whose hashes cannot be told apart";
      std::array<std::uint8_t, kSlots> places{};
      bool apart = true;
      for (std::size_t k = 0; k < count_ && apart; ++k) {
        std::uint8_t& held = places[slotOf(hashes_[k], m)];
        apart = held == 0;
        held = static_cast<std::uint8_t>(k + 1);
      }
      if (apart) {
        multiplier_ = m;
        slots_ = places;
        return;
      }
    }
  }

  std::size_t count() const { return count_; }
  // The key's number in the table, or kMaxKeys when it is none of them.
  [[gnu::always_inline]] std::size_t numberOf(std::string_view key, std::uint32_t hash) const {
    const std::uint8_t held = slots_[slotOf(hash, multiplier_)];
    if (held == 0) return kMaxKeys;
    const std::size_t number = held - 1u;
    if (hashes_[number] != hash || !detail::sameKey(texts_[number], key)) return kMaxKeys;
    return number;
  }

 private:
  static constexpr std::size_t kSlots = 2 * kMaxKeys;
  static constexpr std::size_t slotOf(std::uint32_t hash, std::uint32_t multiplier) {
    return (hash * multiplier) >> 26;  // the top six bits: one of 64 places
  }

  std::array<std::string_view, kMaxKeys> texts_{};
  std::array<std::uint32_t, kMaxKeys> hashes_{};
  std::size_t count_;
  std::uint32_t multiplier_ = 0;
  std::array<std::uint8_t, kSlots> slots_{};
};

namespace detail {

// The values of FastMembers, apart from its lookups.
class MemberValues {
 public:
  MemberValues(const MemberValues&) = delete;
  MemberValues& operator=(const MemberValues&) = delete;

  const FastValue& value() const { return value_; }

 protected:
  MemberValues(const FastValue& value, const KeyTable& keys);

  // The member's last value, absent when it is null; throws JsonTypeError for a non-object. For
  // the key numbered `number` in the table (kMaxKeys: none of them).
  [[gnu::always_inline]] std::optional<FastValue> find(std::size_t number,
                                                       const FastKey& key) const {
    if (!isObject_) [[unlikely]]
      notAnObject();
    if (number >= KeyTable::kMaxKeys) [[unlikely]]
      return findOutside(key);
    if ((found_ >> number & 1) == 0) return std::nullopt;
    return FastValue{values_.at[number], value_.document};
  }

 private:
  std::optional<FastValue> findOutside(const FastKey& key) const;
  [[noreturn]] void notAnObject() const;

  FastValue value_;
  bool isObject_ = false;
  std::uint32_t found_ = 0;  // bit n: the key numbered n has a value other than null
  // Left uninitialised: only the values of the keys met are written or read.
  union Values {
    Values() {}
    simdjson::dom::element at[KeyTable::kMaxKeys];
  } values_;
};

}  // namespace detail

// The members of an object whose keys are in the table `Keys`, found in one pass over the
// object that keeps, for each such key, its last value, as nlohmann's parse keeps a repeated
// key. A key outside the table is still found, by a walk over the object. Where the table's
// contents are known, a lookup of a key written in the code comes down to a test of one bit.
template <const KeyTable& Keys>
class FastMembers : public detail::MemberValues {
 public:
  explicit FastMembers(const FastValue& value) : MemberValues(value, Keys) {}

  [[gnu::always_inline]] std::optional<FastValue> find(const FastKey& key) const {
    return MemberValues::find(Keys.numberOf(key.text, key.hash), key);
  }
};

// The objects whose members are looked up by FastKey.
template <class O>
concept IndexedObject = std::derived_from<O, detail::MemberValues>;

const FastValue& requireObject(const FastValue& value, std::string_view what);
std::optional<FastValue> member(const FastValue& object, std::string_view key);

std::optional<std::string> optString(const FastValue& object, std::string_view key);
std::optional<std::int64_t> optInt(const FastValue& object, std::string_view key);
std::optional<bool> optBool(const FastValue& object, std::string_view key);
std::optional<Json> optObject(const FastValue& object, std::string_view key);
std::optional<Json> optList(const FastValue& object, std::string_view key);
std::optional<FastValue> objectMember(const FastValue& object, std::string_view key);
std::optional<FastValue> listMember(const FastValue& object, std::string_view key);
std::optional<Json> optAny(const FastValue& object, std::string_view key);
// Kept as references into the document, converted only when used.
std::optional<RawJson> optRawObject(const FastValue& object, std::string_view key);
std::optional<RawJson> optRawList(const FastValue& object, std::string_view key);
std::optional<RawJson> optRawAny(const FastValue& object, std::string_view key);

// The same accessors for an indexed object.
const detail::MemberValues& requireObject(const detail::MemberValues& object,
                                          std::string_view what);
// Defined here so that a reader's lookups are inlined with their keys. Each value's kind is
// tested once, by taking it as that kind.
template <IndexedObject O>
[[gnu::always_inline]] inline std::optional<FastValue> member(const O& object, const FastKey& key) {
  return object.find(key);
}
template <IndexedObject O>
[[gnu::always_inline]] inline std::optional<std::string_view> optStringView(const O& object,
                                                                            const FastKey& key) {
  const auto v = object.find(key);
  if (!v) return std::nullopt;
  std::string_view text;
  if (v->element.get_string().get(text)) [[unlikely]]
    detail::wrongKind(key.text, "a text", v->element);
  return text;
}
template <IndexedObject O>
[[gnu::always_inline]] inline std::optional<std::string> optString(const O& object,
                                                                   const FastKey& key) {
  const auto text = optStringView(object, key);
  if (!text) return std::nullopt;
  return std::optional<std::string>(std::in_place, text->data(), text->size());
}
template <IndexedObject O>
[[gnu::always_inline]] inline std::optional<CompactText> optText(const O& object,
                                                                 const FastKey& key) {
  const auto text = optStringView(object, key);
  if (!text) return std::nullopt;
  return CompactText(*text);
}
template <IndexedObject O>
[[gnu::always_inline]] inline std::optional<std::int64_t> optInt(const O& object,
                                                                 const FastKey& key) {
  const auto v = object.find(key);
  if (!v) return std::nullopt;
  std::int64_t n = 0;
  if (v->element.get_int64().get(n)) [[unlikely]]
    detail::wrongKind(key.text, "an integer", v->element);
  return n;
}
template <IndexedObject O>
[[gnu::always_inline]] inline std::optional<bool> optBool(const O& object, const FastKey& key) {
  const auto v = object.find(key);
  if (!v) return std::nullopt;
  bool b = false;
  if (v->element.get_bool().get(b)) [[unlikely]]
    detail::wrongKind(key.text, "a boolean", v->element);
  return b;
}
template <IndexedObject O>
[[gnu::always_inline]] inline std::optional<FastValue> objectMember(const O& object,
                                                                    const FastKey& key) {
  const auto v = object.find(key);
  if (v && !v->element.is_object()) [[unlikely]]
    detail::wrongKind(key.text, "an object", v->element);
  return v;
}
template <IndexedObject O>
[[gnu::always_inline]] inline std::optional<RawJson> optRawObject(const O& object,
                                                                  const FastKey& key) {
  return detail::raw(objectMember(object, key));
}
template <IndexedObject O>
[[gnu::always_inline]] inline std::optional<RawJson> optRawList(const O& object,
                                                                const FastKey& key) {
  const auto v = object.find(key);
  if (v && !v->element.is_array()) [[unlikely]]
    detail::wrongKind(key.text, "a list", v->element);
  return detail::raw(v);
}
template <IndexedObject O>
[[gnu::always_inline]] inline std::optional<RawJson> optRawAny(const O& object,
                                                               const FastKey& key) {
  return detail::raw(object.find(key));
}
// optRawAny: a parsed document's values can always be written as JSON text.
template <IndexedObject O>
[[gnu::always_inline]] inline std::optional<RawJson> optEncodable(const O& object,
                                                                  const FastKey& key) {
  return optRawAny(object, key);
}

// The value converted to Json.
Json toJson(const FastValue& value);
// Compact JSON text, as dumpStrict of the converted value, written without converting.
std::string dumpStrict(const FastValue& value);

// An object about to be searched for the keys of `Keys` (a Json one is searched as it is).
template <const KeyTable& Keys>
FastMembers<Keys> indexed(const FastValue& object) {
  return FastMembers<Keys>(object);
}
template <const KeyTable& Keys>
const Json& indexed(const Json& object) {
  return object;
}
bool isObject(const FastValue& value);
bool isArray(const FastValue& value);
FastItems items(const FastValue& list);
std::size_t size(const FastValue& value);

// A list whose items must all be objects, each read with `read`.
template <class T, class Read>
std::optional<std::vector<T>> optObjectList(const FastValue& object, std::string_view key,
                                            Read read) {
  const auto list = member(object, key);
  if (!list) return std::nullopt;
  if (!isArray(*list))
    throw JsonTypeError(std::string("\"") + std::string(key) + "\" is not a list");
  const FastItems array = items(*list);
  std::vector<T> out;
  out.reserve(array.size());
  for (const FastValue item : array) {
    if (!isObject(item)) {
      throw JsonTypeError(std::string("an item of \"") + std::string(key) + "\" is not an object");
    }
    out.emplace_back(MadeInPlace{[&] { return read(item); }});
  }
  return out;
}

// The same accessors for Json, for readers written once for both.
inline Json toJson(const Json& value) { return value; }

// A model read from either kind of value: T::fromJson for Json, T::fromFast for a simdjson one.
template <class T, class... Args>
T readModel(const Json& value, Args&&... args) {
  return T::fromJson(value, std::forward<Args>(args)...);
}
template <class T, class... Args>
T readModel(const FastValue& value, Args&&... args) {
  return T::fromFast(value, std::forward<Args>(args)...);
}
template <class T, IndexedObject O, class... Args>
T readModel(const O& object, Args&&... args) {
  return T::fromFast(object, std::forward<Args>(args)...);
}

}  // namespace app::json

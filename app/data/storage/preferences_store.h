#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace app {

// The preferences file behind the settings store: one JSON object whose members named
// "prefs." + key belong to the application; other members are kept in the file untouched.
// Reads come from memory; every change updates memory at once and then rewrites the whole
// file atomically (temporary file, flush, rename).
class PreferencesStore {
 public:
  static constexpr std::string_view kPrefix = "prefs.";

  // `filePath` empty means the folder could not be determined: writes then fail.
  explicit PreferencesStore(QString filePath);

  // Reads the file once. A missing or empty file gives an empty store. A file whose content is
  // not a JSON object within the bounds is moved aside (moveAside) and the store starts empty.
  // A file that cannot be read even after a few tries is left as it is, and every write of this
  // session is refused, so that its content is never lost.
  void open();

  const QString& filePath() const { return path_; }

  bool contains(std::string_view key) const;
  // The raw JSON value under the key, or null.
  const nlohmann::ordered_json* value(std::string_view key) const;
  // The text under the key; an integer, real or boolean gives its text form, other kinds none.
  std::optional<std::string> getString(std::string_view key) const;
  // The keys of the application's members, in file order, without the prefix.
  std::vector<std::string> keys() const;

  // Each returns true when the file has been written; memory keeps the change either way.
  bool setString(std::string_view key, std::string value);
  bool setInt(std::string_view key, std::int64_t value);
  bool setBool(std::string_view key, bool value);
  // Several texts with one rewrite of the file.
  bool setStrings(const std::vector<std::pair<std::string_view, std::string>>& entries);
  bool remove(std::string_view key);

  // Called with each key that a set or remove changes, before the file is written.
  void setChangeObserver(std::function<void(std::string_view key)> observer) {
    observer_ = std::move(observer);
  }

 private:
  bool put(std::string_view key, nlohmann::ordered_json value);
  bool write();

  QString path_;
  // The file on disk must not be replaced: it could not be read, or its unusable content could
  // not be moved aside.
  bool keepUnusableFile_ = false;
  nlohmann::ordered_json doc_ = nlohmann::ordered_json::object();
  std::function<void(std::string_view)> observer_;
};

}  // namespace app

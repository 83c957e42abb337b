#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/core/utils/json_limits.h"
#include "app/data/storage/file_writer.h"
#include "app/data/storage/preferences_file.h"

namespace app {

// The preferences file behind the settings store: one JSON object whose members named
// "prefs." + key belong to the application; other members are kept in the file untouched.
// Reads come from memory; every change updates memory at once and hands the whole new file to a
// writer thread, which writes the files in order, atomically (temporary file, flush, rename);
// the store waits for the last one when it goes. A set to the value already held, or the
// removal of an absent key, changes nothing and writes nothing (unless an earlier write failed).
// Each member keeps its written text until it changes, also across open(), so a rewrite
// serialises only what changed; a new member grows the document by moving the others. A text
// that its written member holds as it is (the stored dashboard's hex, for one) is kept there
// alone, not a second time as a value.
//
// The store never writes a file it would refuse to read back: kMaxFileBytes bounds both.
class PreferencesStore {
 public:
  static constexpr std::string_view kPrefix = "prefs.";
  static constexpr std::size_t kMaxFileBytes = preferences_file::kMaxFileBytes;

  // A text as its written member, made on any thread (see prepare).
  struct PreparedText {
    std::shared_ptr<const std::string> member;
    // The text itself only where the member does not hold it as it is (it needed escapes).
    std::optional<std::string> escaped;
    std::string_view text() const;
  };

  // `filePath` empty means the folder could not be determined: writes then fail.
  explicit PreferencesStore(QString filePath);
  // Completes the writes under way.
  ~PreferencesStore();
  PreferencesStore(PreferencesStore&&) noexcept = default;
  PreferencesStore& operator=(PreferencesStore&&) noexcept = default;

  // Reads the file once. A missing or empty file gives an empty store. A file larger than
  // kMaxFileBytes, or one that cannot be read even after a few tries, is left as it is and
  // every write of this session is refused, so that its content is never lost. A file whose
  // content is not a JSON object within the other bounds is moved aside (moveAside) and the
  // store starts empty. The content is read by preferences_file::read.
  void open();

  // What open() reads from the file, made on any thread (load) and taken over by the store on its
  // own thread (adopt): open() is adopt(load(filePath())).
  struct Loaded {
    nlohmann::ordered_json document = nlohmann::ordered_json::object();
    preferences_file::WrittenMembers written;
    bool keepUnusableFile = false;
    bool writable = false;
  };
  static Loaded load(const QString& filePath);
  void adopt(Loaded loaded);

  const QString& filePath() const { return path_; }
  // Whether the changes of this session can reach the file: there is a folder, it can be
  // created and written, and the file on disk is not kept as it is. Known after open().
  bool writable() const { return writable_; }

  bool contains(std::string_view key) const;
  // The raw JSON value under the key, or nullptr; nullptr for a text too (getString and
  // sharedString read it).
  const nlohmann::ordered_json* value(std::string_view key) const;
  // The text under the key; an integer, real or boolean gives its text form, other kinds none.
  std::optional<std::string> getString(std::string_view key) const;
  // A text held for a reader on another thread, never changed while held.
  struct SharedText {
    std::shared_ptr<const std::string> holder;
    std::string_view text;  // within *holder
  };
  // The text under the key shared, without a copy when its written member holds it as it is
  // (a large text usually); none when the key holds no text.
  std::optional<SharedText> sharedString(std::string_view key) const;
  // The keys of the application's members, in file order, without the prefix.
  std::vector<std::string> keys() const;

  // Memory keeps each change. Each returns false when the change cannot be written (no
  // folder, the file is kept as it is, the file would exceed its bounds); otherwise the new
  // file is on its way (see flush).
  bool setString(std::string_view key, std::string value);
  bool setInt(std::string_view key, std::int64_t value);
  bool setBool(std::string_view key, bool value);
  // Several texts with one rewrite of the file.
  bool setStrings(const std::vector<std::pair<std::string_view, std::string>>& entries);
  bool remove(std::string_view key);
  // A large text whose written member was made beforehand, off this thread. When the file would
  // pass its bound with it, the key keeps what it held, in memory and on disk.
  bool setPrepared(std::string_view key, PreparedText prepared);
  // Why the last change could not reach the file (a failed write is known once it ended, see
  // flush); kNone when it did.
  StorageFailure lastFailure() const;
  // Waits until the files handed to the writer are written; true when the file holds what
  // memory holds.
  bool flush();

  // The text with its written member under the key. Pure: safe on any thread.
  static PreparedText prepare(std::string_view key, std::string text);

  // Called with the outcome of each change that reaches for the file: at once with the cause of a
  // refused write, and on the writer's thread as each write ends (kNone: written). Set it empty
  // before what it calls goes.
  void setFailureListener(std::function<void(StorageFailure)> listener);

  // Called with each key that a set or remove changes, before the file is written.
  void setChangeObserver(std::function<void(std::string_view key)> observer) {
    observer_ = std::move(observer);
  }

 private:
  bool put(std::string_view key, nlohmann::ordered_json value);
  // The text of the member `name` holding `value` (null where its written member holds it).
  std::optional<std::string_view> textOf(const std::string& name,
                                         const nlohmann::ordered_json& value) const;
  // Sets the member in memory; false when it already held that value in that form. Every change
  // of a member goes through here or remove(), which drop its written text.
  bool change(std::string_view key, nlohmann::ordered_json value);
  // Whether the file may be behind memory: a write was refused or the last one failed.
  bool behind() const;
  bool write();
  bool refuse(StorageFailure failure);

  QString path_;
  // The file on disk must not be replaced: it could not be read, it is larger than the bound, or
  // its unusable content could not be moved aside.
  bool keepUnusableFile_ = false;
  bool writable_ = false;
  bool refused_ = false;
  StorageFailure refusal_ = StorageFailure::kNone;  // why refused_ is set
  // The members in file order. A text that its written member holds is not kept here: null
  // stands in its place.
  nlohmann::ordered_json doc_ = nlohmann::ordered_json::object();
  // The compact text `"name":value` of each member as last written, by member name.
  preferences_file::WrittenMembers serialised_;
  std::function<void(std::string_view)> observer_;
  std::function<void(StorageFailure)> failureListener_;
  std::unique_ptr<FileWriter> writer_;
};

}  // namespace app

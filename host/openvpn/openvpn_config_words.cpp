/*
 * Splits a configuration line into words by openvpn's quoting rules, and quotes a word for
 * writing. ReadOpenVpnWords walks the line once as a state machine; WrittenOpenVpnWord is its
 * inverse, so a change to the quoting in one needs the matching change in the other.
 */
#include "host/openvpn/openvpn_config_words.h"

namespace host {

bool IsOpenVpnBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::optional<std::vector<std::string>> ReadOpenVpnWords(std::string_view line) {
  enum class State { kBetween, kPlain, kDoubleQuoted, kSingleQuoted };
  std::vector<std::string> words;
  std::string word;
  State state = State::kBetween;
  bool escaped = false;
  // openvpn reads up to and with the terminating zero, which ends the last word like a blank.
  for (std::size_t i = 0; i <= line.size(); ++i) {
    const char in = i < line.size() ? line[i] : '\0';
    const bool blank = in == '\0' || IsOpenVpnBlank(in);
    // The backslash itself adds nothing; it only marks the next character, which is judged after
    // the switch.
    if (!escaped && in == '\\' && state != State::kSingleQuoted) {
      escaped = true;
      continue;
    }
    char out = 0;
    bool done = false;
    switch (state) {
      case State::kBetween:
        if (blank) break;
        // Words already finished are kept: "verb 3 # note" gives "verb" and "3".
        if (in == '#' || in == ';') return words;  // a comment, even after a backslash
        if (!escaped && in == '"') {
          state = State::kDoubleQuoted;
        } else if (!escaped && in == '\'') {
          state = State::kSingleQuoted;
        } else {
          out = in;
          state = State::kPlain;
        }
        break;
      case State::kPlain:
        if (!escaped && blank) {
          done = true;
        } else {
          out = in;
        }
        break;
      case State::kDoubleQuoted:
        if (!escaped && in == '"') {
          done = true;
        } else {
          out = in;
        }
        break;
      case State::kSingleQuoted:
        if (in == '\'') {
          done = true;
        } else {
          out = in;
        }
        break;
    }
    if (done) {
      words.push_back(std::move(word));
      word.clear();
      state = State::kBetween;
    }
    // So C:\temp is refused for its "t", while C:\\temp reads as C:\temp.
    if (escaped && out != 0 && !(out == '\\' || out == '"' || IsOpenVpnBlank(out))) {
      return std::nullopt;
    }
    escaped = false;
    if (out != 0) word += out;
  }
  // An open quotation ends here, and so does a plain word with a backslash at its very end, since
  // the escaped zero does not finish it.
  if (state != State::kBetween) return std::nullopt;
  return words;
}

namespace {

bool IsPlain(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == '.' || c == ':' || c == '/' || c == '@' || c == '+' || c == '=' ||
         c == ',' || c == '%';
}

}  // namespace

std::string WrittenOpenVpnWord(const std::string& word) {
  bool plain = !word.empty();
  // Characters such as "#" and ";" are not plain: bare at the start of a word they would begin a
  // comment.
  for (const char c : word) plain = plain && IsPlain(c);
  if (plain) return word;
  std::string written = "\"";
  for (const char c : word) {
    // For example, a"b is written as "a\"b".
    if (c == '\\' || c == '"') written += '\\';
    written += c;
  }
  written += '"';
  return written;
}

}  // namespace host

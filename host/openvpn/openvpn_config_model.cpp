#include "host/openvpn/openvpn_config_model.h"

#include <utility>

#include "host/openvpn/openvpn_allowed_directives.h"
#include "host/openvpn/openvpn_config_words.h"
#include "host/openvpn/openvpn_key_data.h"

namespace host {

bool operator==(const OpenVpnDirective& a, const OpenVpnDirective& b) {
  return a.name == b.name && a.args == b.args;
}
bool operator==(const OpenVpnKeyObject& a, const OpenVpnKeyObject& b) {
  return a.label == b.label && a.bytes.str() == b.bytes.str();
}
bool operator==(const OpenVpnKeyBlock& a, const OpenVpnKeyBlock& b) {
  return a.tag == b.tag && a.objects == b.objects;
}
bool operator==(const OpenVpnCredentialsBlock& a, const OpenVpnCredentialsBlock& b) {
  if (a.lines.size() != b.lines.size()) return false;
  for (std::size_t i = 0; i < a.lines.size(); ++i) {
    if (a.lines[i].str() != b.lines[i].str()) return false;
  }
  return true;
}
bool operator==(const OpenVpnConnectionBlock& a, const OpenVpnConnectionBlock& b) {
  return a.directives == b.directives;
}
bool operator==(const OpenVpnConfig& a, const OpenVpnConfig& b) { return a.entries == b.entries; }

namespace {

// openvpn takes at most 16 words a line and drops the rest unsaid.
constexpr std::size_t kMaxWords = 16;
constexpr std::string_view kConnection = "connection";
constexpr std::string_view kCredentials = "auth-user-pass";

bool IsPrintableAscii(std::string_view text) {
  for (const char c : text) {
    if (c < 0x20 || c > 0x7E) return false;
  }
  return true;
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsOpenVpnBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsOpenVpnBlank(text.back())) text.remove_suffix(1);
  return text;
}

OpenVpnOutcome LineRefused(std::size_t number, const std::string& why) {
  return Failed(OpenVpnFailure::kConfigLineRefused, std::to_string(number) + " " + why);
}

// The tag of a line that opens an inline block ("<ca>" -> "ca"), as openvpn takes it: a line of
// one word that begins with "<" and ends with ">".
std::optional<std::string> OpeningTag(const std::vector<std::string>& words) {
  if (words.size() != 1) return std::nullopt;
  const std::string& word = words.front();
  if (word.size() < 2 || word.front() != '<' || word.back() != '>') return std::nullopt;
  return word.substr(1, word.size() - 2);
}

// What openvpn reads from one line outside inline data: nothing (blank or comment), a directive
// or an opening tag.
struct ReadLine {
  std::optional<std::string> tag;
  std::optional<OpenVpnDirective> directive;
};

OpenVpnOutcome ReadDirectiveLine(std::string_view line, std::size_t number, ReadLine* read) {
  auto words = ReadOpenVpnWords(line);
  if (!words) return LineRefused(number, "has a quotation or backslash openvpn refuses");
  if (words->empty()) return std::nullopt;
  if (words->size() > kMaxWords) return LineRefused(number, "has more than 16 words");
  std::string& name = words->front();
  if (name.rfind("--", 0) == 0) name.erase(0, 2);
  if (auto tag = OpeningTag(*words)) {
    read->tag = std::move(tag);
    return std::nullopt;
  }
  for (const auto& word : *words) {
    if (word.empty() || !IsPrintableAscii(word))
      return LineRefused(number, "has a word that is empty or not printable ASCII");
  }
  std::vector<std::string> args(words->begin() + 1, words->end());
  if (auto refused = RefusedOpenVpnDirective(name, args))
    return Failed(OpenVpnFailure::kDirectiveRefused, std::move(*refused));
  // Written back it must still be read whole.
  std::size_t written = name.size();
  for (std::size_t i = 1; i < words->size(); ++i)
    written += 1 + WrittenOpenVpnWord((*words)[i]).size();
  if (written > kOpenVpnMaxLineBytes) return LineRefused(number, "is too long to write back");
  read->directive = OpenVpnDirective{std::move(name), std::move(args)};
  return std::nullopt;
}

// The open inline block while its lines are read.
struct OpenBlock {
  std::string tag;
  std::size_t opened_at = 0;
  std::vector<OpenVpnBlockLine> lines;       // data blocks
  std::vector<OpenVpnDirective> directives;  // <connection>
};

OpenVpnOutcome CloseBlock(OpenBlock& block, std::size_t number, OpenVpnConfig* config) {
  if (block.tag == kConnection) {
    config->entries.emplace_back(OpenVpnConnectionBlock{std::move(block.directives)});
    return std::nullopt;
  }
  if (block.tag == kCredentials) {
    // openvpn takes the user name from the first line and the password from the second, each
    // as it stands, blanks, UTF-8 and all, and reads no further: lines after them may only be
    // blank.
    OpenVpnCredentialsBlock credentials;
    for (std::size_t i = 0; i < block.lines.size(); ++i) {
      const auto& line = block.lines[i];
      if (i >= 2) {
        if (!Trimmed(line.text).empty())
          return LineRefused(number, "ends <auth-user-pass> without a user name and password");
        continue;
      }
      // Any bytes openvpn carries as they are, UTF-8 included. It drops control characters,
      // the tab too, from a user name and password (a NUL is refused for every line), so the
      // server would get other credentials than these.
      for (const char c : line.text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
          return LineRefused(line.number, "has a control character openvpn would drop");
      }
      credentials.lines.emplace_back(std::string(line.text));
    }
    if (credentials.lines.empty() || credentials.lines.front().empty())
      return LineRefused(number, "ends <auth-user-pass> without a user name and password");
    config->entries.emplace_back(std::move(credentials));
    return std::nullopt;
  }
  OpenVpnKeyBlock key{block.tag, {}};
  if (const auto error = ReadOpenVpnKeyData(block.tag, block.lines, number, &key.objects))
    return LineRefused(error->line, error->why);
  config->entries.emplace_back(std::move(key));
  return std::nullopt;
}

// One line inside an open block. openvpn ends a block at the first line that begins, after
// blanks, with its closing tag, whatever follows the tag; so such a line must hold nothing else,
// and no other line may begin with a tag.
OpenVpnOutcome ReadBlockLine(std::string_view line, std::size_t number, OpenBlock& block,
                             bool* closed) {
  const std::string closing = "</" + block.tag + ">";
  std::string_view text = Trimmed(line);
  if (text.rfind(closing, 0) == 0) {
    if (text.size() != closing.size()) return LineRefused(number, "has text after " + closing);
    *closed = true;
    return std::nullopt;
  }
  if (block.tag != kConnection) {
    if (!text.empty() && text.front() == '<')
      return LineRefused(number, "has a tag inside <" + block.tag + ">");
    if (block.tag == kCredentials) {
      // Credentials are kept byte for byte, without the line's end.
      std::string_view whole = line;
      if (!whole.empty() && whole.back() == '\r') whole.remove_suffix(1);
      block.lines.push_back({number, whole});
    } else {
      block.lines.push_back({number, text});
    }
    return std::nullopt;
  }
  ReadLine read;
  if (auto refused = ReadDirectiveLine(line, number, &read)) return refused;
  if (read.tag) return LineRefused(number, "opens a block inside <connection>");
  if (read.directive) block.directives.push_back(std::move(*read.directive));
  return std::nullopt;
}

}  // namespace

OpenVpnOutcome ParseOpenVpnConfig(std::string_view text, OpenVpnConfig* config) {
  config->entries.clear();
  std::optional<OpenBlock> block;
  std::size_t number = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++number;
    if (line.find('\0') != std::string_view::npos) return LineRefused(number, "holds a NUL byte");
    if (line.size() > kOpenVpnMaxLineBytes)
      return LineRefused(number, "is longer than openvpn reads at once (254 bytes)");

    if (block) {
      bool closed = false;
      if (auto refused = ReadBlockLine(line, number, *block, &closed)) return refused;
      if (closed) {
        if (auto refused = CloseBlock(*block, number, config)) return refused;
        block.reset();
      }
      continue;
    }
    ReadLine read;
    if (auto refused = ReadDirectiveLine(line, number, &read)) return refused;
    if (read.directive) {
      config->entries.emplace_back(std::move(*read.directive));
    } else if (read.tag) {
      const std::string& tag = *read.tag;
      if (tag != kConnection && tag != kCredentials && !IsOpenVpnKeyBlock(tag))
        return Failed(OpenVpnFailure::kDirectiveRefused, tag);
      block = OpenBlock{tag, number, {}, {}};
    }
  }
  if (block)
    return LineRefused(block->opened_at, "opens <" + block->tag + ">, which is never closed");
  return std::nullopt;
}

}  // namespace host

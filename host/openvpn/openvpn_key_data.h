#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/openvpn/openvpn_config_model.h"

namespace host {

// The inline blocks that hold keys and certificates.
bool IsOpenVpnKeyBlock(std::string_view tag);

// A line of an inline block: its number in the configuration and its text, blanks trimmed.
struct OpenVpnBlockLine {
  std::size_t number;
  std::string_view text;
};

// Why a key block's data was refused: the line and what follows "line <n> " in the message.
struct OpenVpnKeyDataError {
  std::size_t line;
  std::string why;
};

// Reads the data of key block `tag`, which ends at line `closing_line`: PEM objects with the
// labels the block takes, base64 bodies (hexadecimal for a static key) decoded; text around the
// objects (OpenSSL's listing of a certificate, a key file's comment) is left out.
std::optional<OpenVpnKeyDataError> ReadOpenVpnKeyData(std::string_view tag,
                                                      const std::vector<OpenVpnBlockLine>& lines,
                                                      std::size_t closing_line,
                                                      std::vector<OpenVpnKeyObject>* objects);

// An object as written back: its BEGIN line, its body in lines of 64 base64 characters (32
// hexadecimal digits for a static key) and its END line, each ended by a line feed.
void WriteOpenVpnKeyObject(const OpenVpnKeyObject& object, std::string* out);

}  // namespace host

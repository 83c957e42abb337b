#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Thin wrappers over OpenSSL's EVP interface. Byte strings travel as std::string.
namespace app::crypto {

// AES in CBC mode with PKCS#7 padding; the key length (16, 24 or 32 bytes) picks AES-128/192/256.
// Decryption gives none on a wrong key or IV length or a bad padding.
std::optional<std::string> aesCbcEncrypt(std::string_view key, std::string_view iv,
                                         std::string_view plain);
std::optional<std::string> aesCbcDecrypt(std::string_view key, std::string_view iv,
                                         std::string_view cipher);

// AES in counter mode: the IV is the first counter block, incremented as one 128-bit big-endian
// number. No padding (the mode has none); none on a wrong key or IV length.
std::optional<std::string> aesCtr(std::string_view key, std::string_view iv, std::string_view data);
// The same over the bytes in place; false on a wrong key or IV length.
bool aesCtrInPlace(std::string_view key, std::string_view iv, std::string& data);

// aesCtr over pkcs7Pad(data), as toHexLower writes it: made in one pass, in pieces, without
// copies of a large text.
std::optional<std::string> aesCtrPaddedHex(std::string_view key, std::string_view iv,
                                           std::string_view data);

// PKCS#7 padding to a multiple of 16: always at least one byte.
std::string pkcs7Pad(std::string_view data);
// None when the padding is malformed.
std::optional<std::string> pkcs7Unpad(std::string_view data);
// The same in place: the padding is cut off; false (data unchanged) when it is malformed.
bool pkcs7UnpadInPlace(std::string& data);

std::string sha256(std::string_view data);

// Bytes from OpenSSL's cryptographically secure generator.
std::string randomBytes(std::size_t count);

// CRC-32 (reflected polynomial 0xEDB88320) continuing from `seed` (0 for the standard value).
std::uint32_t crc32(std::string_view data, std::uint32_t seed = 0);

std::string toHexLower(std::string_view bytes);
// Reads two digits at a time; an odd last digit is ignored. None when a pair is not hexadecimal.
std::optional<std::string> fromHex(std::string_view text);

// Strict Base64 decoding; none on any character outside the alphabet or a bad length.
std::optional<std::string> fromBase64(std::string_view text);

bool isValidUtf8(std::string_view text);

}  // namespace app::crypto

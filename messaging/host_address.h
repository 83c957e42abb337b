#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

// How a host text a server sends is read: as the resolver that finally gets it will read it.
// Both the application and the Windows program judge every host and URL with these, so a text
// that one side takes for a name is never a number to the other, or to the resolver.
//
// The rule: a text that any platform's resolver reads as a number is an address and is judged
// by the address it reads as. That is every inet_aton form (one to four parts; each decimal,
// octal with a leading 0 or hexadecimal with 0x; the last part filling the bytes left), which
// Windows' resolver takes too, with one trailing dot or without, and a dotted quad with leading
// zeros read both as octal and as decimal (older strict parsers ignore the zeros). "localhost"
// and every name under it, in any letter case and with a trailing dot, are this machine.
namespace messaging::host_address {

// The IPv4 addresses `text` may be read as, none when no resolver reads it as a number.
std::vector<std::uint32_t> Ipv4Readings(std::string_view text);

// An IPv6 literal as the core reads one (no zone, no brackets; a trailing IPv4 part dotted).
std::optional<std::array<std::uint8_t, 16>> ParseIpv6(std::string_view text);

// A dotted quad of decimal parts without leading zeros, or an IPv6 literal: the forms every
// reader takes for the same address.
bool IsCanonicalAddress(std::string_view text);

// Any text a resolver reads as an address: every IPv4 form above, or an IPv6 literal.
bool IsAddress(std::string_view text);

// A host name no resolver reads as a number: labels of letters, digits, "-" and "_", the last
// not all digits, and not one of the address forms above.
bool IsDomainName(std::string_view text);

// This machine: loopback or unspecified in any reading, "localhost" and names under it.
bool IsThisMachine(std::string_view text);

// This machine, or a private, shared, link-local, benchmarking, multicast or reserved address
// in any reading (IPv4 inside IPv6 too).
bool IsPrivateOrLocal(std::string_view text);

}  // namespace messaging::host_address

#pragma once

#include <string>

namespace host {

// The envelope's `protocol` member, or empty when the text is not a JSON object or the member
// is missing or not a string.
std::string ReadEnvelopeProtocol(const std::string& envelope);

}  // namespace host

/*
 * Holds only weak pointers, so a transport can go with its last user.
 */
#include "app/data/network/owned_transports.h"

#include <utility>

namespace app {

std::shared_ptr<HttpTransport> OwnedTransports::open(const TlsTrust& trust) {
  std::erase_if(open_, [](const std::weak_ptr<HttpTransport>& t) { return t.expired(); });
  auto transport = std::make_shared<HttpTransport>(trust);
  open_.push_back(transport);
  return transport;
}

void OwnedTransports::closeAll() {
  // The list is emptied before the first close, so a repeated call finds nothing left.
  for (const auto& held : std::exchange(open_, {})) {
    if (const auto transport = held.lock()) transport->close();
  }
}

}  // namespace app

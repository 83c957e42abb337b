// The management thread of one OpenVPN connection.
#include <algorithm>
#include <utility>

#include "host/openvpn/management_lines.h"
#include "host/openvpn/openvpn_engine.h"
#include "host/secure_wipe.h"

namespace host {

using platform::Platform;

namespace {

// One send may take only part of the bytes, so the rest is offered again until none is left. A
// count of zero or less ends it as a failure.
bool SendAll(Platform& platform, Platform::SocketHandle socket, std::string_view bytes) {
  while (!bytes.empty()) {
    const int sent = platform.SendOnSocket(socket, bytes);
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

}  // namespace

void OpenVpnTunnelEngine::Report(Connection& connection, const ConnectionStateCallback& on_state,
                                 ConnectionStateCode code) {
  // The callback runs with this mutex held, so it must not come back to Report for the same
  // connection: std::mutex is not recursive.
  std::lock_guard lock(connection.report_mutex);
  if (!connection.retired && on_state) on_state(code);
}

// Trusts the listener only when it asks for the password first and accepts it. `after`
// receives what came after the acceptance line.
bool OpenVpnTunnelEngine::Authenticate(Platform::SocketHandle socket, const std::string& password,
                                       std::string* after) {
  char buffer[kReceiveBytes];
  std::string received;
  while (received.size() < kPasswordPrompt.size()) {
    const int n = platform_.ReceiveFromSocket(socket, buffer, sizeof buffer);
    if (n <= 0) return false;
    received.append(buffer, static_cast<std::size_t>(n));
    // Compares as much as has come so far, so a wrong greeting is refused without waiting for its
    // full length: after "ENTER" five characters are checked, not all fifteen.
    const std::size_t compared = std::min(received.size(), kPasswordPrompt.size());
    if (received.compare(0, compared, kPasswordPrompt.substr(0, compared)) != 0) return false;
  }
  std::string answer = password + "\n";
  const bool sent = SendAll(platform_, socket, answer);
  SecureWipe(answer);
  if (!sent) return false;

  received.erase(0, kPasswordPrompt.size());
  for (;;) {
    const std::size_t end = received.find('\n');
    if (end != std::string::npos) {
      if (received.compare(0, kPasswordAccepted.size(), kPasswordAccepted) != 0) return false;
      *after = received.substr(end + 1);
      return true;
    }
    // Bounds what a peer that never sends a line feed can make this buffer hold.
    if (received.size() > ManagementLineReader::kMaxLineBytes) return false;
    const int n = platform_.ReceiveFromSocket(socket, buffer, sizeof buffer);
    if (n <= 0) return false;
    received.append(buffer, static_cast<std::size_t>(n));
  }
}

void OpenVpnTunnelEngine::ManagementLoop(std::shared_ptr<Connection> connection, std::uint16_t port,
                                         WipedText password, ConnectionStateCallback on_state) {
  Platform::SocketHandle socket = Platform::kInvalidSocket;
  // The listener may not be up yet, so connecting is retried: 50 tries with a 100 ms sleep after
  // each failed one give it about 5 seconds, plus the time the tries take. Each round looks at
  // `running` first, so a stop ends the wait early.
  for (int attempt = 0;; ++attempt) {
    if (attempt == kManagementAttempts) {
      Report(*connection, on_state, kStateFailed);
      return;
    }
    if (!connection->running) return;
    socket = platform_.OpenTcpSocket();
    if (socket == Platform::kInvalidSocket) {
      Report(*connection, on_state, kStateFailed);
      return;
    }
    if (platform_.ConnectSocketLoopback(socket, port)) break;
    platform_.CloseSocket(socket);
    platform_.Sleep(kManagementRetryMs);
  }

  {
    // The check and the publishing of the socket share one lock, so a stop cannot slip in between
    // them for code that holds the engine mutex.
    std::lock_guard lock(mutex_);
    if (!connection->running) {
      // Stopped while it connected: nothing to follow.
      platform_.CloseSocket(socket);
      return;
    }
    connection->socket = socket;
  }

  bool connected = false;
  std::string after;
  const bool trusted = Authenticate(socket, password.str(), &after);
  // The loop below can last as long as the tunnel, so the password is given up before it starts.
  password = WipedText();
  if (trusted && SendAll(platform_, socket, "state on\nbytecount 2\n")) {
    ManagementLineReader reader;
    const auto on_line = [&](std::string_view text) {
      const ManagementLine line = ClassifyManagementLine(text);
      if (line.kind == ManagementLine::Kind::kByteCount) {
        std::lock_guard lock(connection->report_mutex);
        if (connection->retired) return;
        received_ = line.received;
        sent_ = line.sent;
      } else if (line.kind == ManagementLine::Kind::kState) {
        // A tunnel that reconnects says CONNECTED again; the flag keeps that to one report.
        if (line.state == "CONNECTED" && !connected) {
          connected = true;
          Report(*connection, on_state, kStateConnected);
        } else if (line.state == "EXITING") {
          Report(*connection, on_state, kStateDisconnected);
        }
      }
    };
    // Lines that arrived in the same read as the acceptance go first; they would be lost
    // otherwise.
    reader.Append(after, on_line);
    char buffer[kReceiveBytes];
    for (;;) {
      const int n = platform_.ReceiveFromSocket(socket, buffer, sizeof buffer);
      if (n <= 0) break;
      reader.Append(std::string_view(buffer, static_cast<std::size_t>(n)), on_line);
    }
  }

  {
    std::lock_guard lock(mutex_);
    // Closes only what the field still holds, so a socket already taken out of it is not closed
    // twice.
    if (connection->socket != Platform::kInvalidSocket) {
      platform_.CloseSocket(connection->socket);
      connection->socket = Platform::kInvalidSocket;
    }
  }
  // Covers a refused password, a failed send and a stream that ended before CONNECTED. Since
  // `running` is cleared when a stop begins, a deliberate stop is not reported as a failure.
  if (!connected && connection->running) Report(*connection, on_state, kStateFailed);
}

}  // namespace host

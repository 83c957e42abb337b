#pragma once

// A small blocking TCP listener on 127.0.0.1 for tests, on posix and on Windows.
#ifdef _WIN32
// clang-format off
#include <winsock2.h>
#include <windows.h>
// clang-format on
// The simulation's headers use the word as a name.
#undef interface
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <cstdint>
#include <string>

namespace host_test {

class LoopbackSocket {
 public:
#ifdef _WIN32
  using Native = SOCKET;
  static constexpr Native kNone = INVALID_SOCKET;
#else
  using Native = int;
  static constexpr Native kNone = -1;
#endif

  LoopbackSocket() = default;
  explicit LoopbackSocket(Native s) : s_(s) {}
  LoopbackSocket(LoopbackSocket&& other) noexcept : s_(other.s_) { other.s_ = kNone; }
  LoopbackSocket& operator=(LoopbackSocket&& other) noexcept {
    Close();
    s_ = other.s_;
    other.s_ = kNone;
    return *this;
  }
  ~LoopbackSocket() { Close(); }

  static void StartUp() {
#ifdef _WIN32
    static bool started = [] {
      WSADATA data;
      return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    (void)started;
#endif
  }

  // A listener on 127.0.0.1 at `port`; invalid when the port is taken.
  static LoopbackSocket Listen(std::uint16_t port) {
    StartUp();
    LoopbackSocket s(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (!s.valid() ||
        bind(s.s_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(s.s_, 4) != 0) {
      return LoopbackSocket();
    }
    return s;
  }

  static LoopbackSocket Connect(std::uint16_t port) {
    StartUp();
    LoopbackSocket s(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (!s.valid() ||
        connect(s.s_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
      return LoopbackSocket();
    }
    return s;
  }

  LoopbackSocket Accept() { return LoopbackSocket(accept(s_, nullptr, nullptr)); }
  bool valid() const { return s_ != kNone; }
  void Send(const std::string& text) {
#ifdef _WIN32
    send(s_, text.data(), static_cast<int>(text.size()), 0);
#else
    send(s_, text.data(), text.size(), MSG_NOSIGNAL);
#endif
  }
  // One line without its line feed (and carriage return); false when the peer closed first.
  bool ReadLine(std::string* line) {
    line->clear();
    char c;
    for (;;) {
      if (recv(s_, &c, 1, 0) <= 0) return false;
      if (c == '\n') return true;
      if (c != '\r') *line += c;
    }
  }
  void Shutdown() {
    if (!valid()) return;
#ifdef _WIN32
    shutdown(s_, SD_BOTH);
#else
    shutdown(s_, SHUT_RDWR);
#endif
  }
  void Close() {
    if (!valid()) return;
#ifdef _WIN32
    closesocket(s_);
#else
    close(s_);
#endif
    s_ = kNone;
  }

 private:
  Native s_ = kNone;
};

}  // namespace host_test

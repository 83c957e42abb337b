// A stand-in for openvpn.exe: takes the command line the engine builds, listens on the
// management port, asks for the password named on --management, answers "state on",
// "bytecount 2" and "signal SIGTERM" the way OpenVPN's management interface does, and ends.
// What it reports is scripted by lines of its configuration that the engine writes back and
// OpenVPN would take as harmless, pull-filter ignore "standin <command>":
//   bytecount <received>,<sent>   a byte count sent after "bytecount 2" (repeatable)
//   no-password                   it never asks for the password
//   exit-after-connected          it exits by itself after CONNECTED (with EXITING)
//   no-listen                     it never opens the management port
//   write-environment             it first writes its arguments and then its environment, one
//                                 a line, to the configuration's path followed by ".environment"
#ifdef _WIN32
// clang-format off
#include <winsock2.h>
#include <windows.h>
// clang-format on
using Socket = SOCKET;
#define CLOSE_SOCKET closesocket
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
using Socket = int;
#define CLOSE_SOCKET close
#define INVALID_SOCKET (-1)
extern char** environ;
#endif

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

void Send(Socket s, const std::string& text) {
  send(s, text.data(), static_cast<int>(text.size()), 0);
}

// One line from the client without its line feed; false when the client closed.
bool ReadLine(Socket s, std::string* line) {
  line->clear();
  char c;
  for (;;) {
    const int n = static_cast<int>(recv(s, &c, 1, 0));
    if (n <= 0) return false;
    if (c == '\n') return true;
    if (c != '\r') *line += c;
  }
}

void Pause() {
#ifdef _WIN32
  Sleep(INFINITE);
#else
  for (;;) pause();
#endif
}

}  // namespace

int main(int argc, char** argv) {
  std::string config_path, port_text, password_path;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--config" && i + 1 < argc) config_path = argv[++i];
    if (arg == "--management" && i + 3 < argc) {
      ++i;  // the address
      port_text = argv[++i];
      password_path = argv[++i];
    }
  }
  const std::string config = ReadFile(config_path);
  if (config.empty() || port_text.empty()) return 2;
  std::vector<std::string> bytecounts;
  bool ask_password = true, exit_after_connected = false, listen_at_all = true;
  bool write_environment = false;
  std::istringstream lines(config);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string prefix = "pull-filter ignore \"standin ";
    if (line.rfind(prefix, 0) != 0 || line.back() != '"') continue;
    const std::string command = line.substr(prefix.size(), line.size() - prefix.size() - 1);
    if (command.rfind("bytecount ", 0) == 0) bytecounts.push_back(command.substr(10));
    if (command == "no-password") ask_password = false;
    if (command == "exit-after-connected") exit_after_connected = true;
    if (command == "no-listen") listen_at_all = false;
    if (command == "write-environment") write_environment = true;
  }
  if (write_environment) {
    std::ofstream out(config_path + ".environment", std::ios::binary);
    for (int i = 1; i < argc; ++i) out << argv[i] << "\n";
    for (char** variable = environ; *variable; ++variable) out << *variable << "\n";
  }
  std::string password = ReadFile(password_path);
  password = password.substr(0, password.find('\n'));
  if (!listen_at_all) Pause();

#ifdef _WIN32
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
#endif
  const Socket listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<unsigned short>(std::atoi(port_text.c_str())));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (listener == INVALID_SOCKET ||
      bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
      listen(listener, 1) != 0) {
    return 3;
  }
  const Socket client = accept(listener, nullptr, nullptr);
  CLOSE_SOCKET(listener);
  if (client == INVALID_SOCKET) return 4;

  std::string line;
  if (ask_password) {
    Send(client, "ENTER PASSWORD:");
    if (!ReadLine(client, &line)) return 5;
    if (line != password) {
      Send(client, "ERROR: bad password\r\n");
      CLOSE_SOCKET(client);
      return 6;
    }
    Send(client, "SUCCESS: password is correct\r\n");
  }
  Send(client, ">INFO:OpenVPN Management Interface Version 5 -- type 'help' for more info\r\n");
  while (ReadLine(client, &line)) {
    if (line == "state on") {
      Send(client, "SUCCESS: real-time state notification set to ON\r\n");
      Send(client, ">STATE:1700000000,CONNECTING,,,,,,\r\n");
      Send(client, ">STATE:1700000001,WAIT,,,,,,\r\n");
    } else if (line == "bytecount 2") {
      Send(client, "SUCCESS: bytecount interval changed\r\n");
      for (const auto& count : bytecounts) Send(client, ">BYTECOUNT:" + count + "\r\n");
      Send(client, ">STATE:1700000002,CONNECTED,SUCCESS,10.8.0.2,127.0.0.1,1194,,\r\n");
      if (exit_after_connected) {
        Send(client, ">STATE:1700000003,EXITING,SIGTERM,,,,,\r\n");
        CLOSE_SOCKET(client);
        return 0;
      }
    } else if (line == "signal SIGTERM") {
      Send(client, "SUCCESS: signal SIGTERM thrown\r\n");
      Send(client, ">STATE:1700000004,EXITING,SIGTERM,,,,,\r\n");
      CLOSE_SOCKET(client);
      return 0;
    } else {
      Send(client, "ERROR: unknown command, enter 'help' for more options\r\n");
    }
  }
  CLOSE_SOCKET(client);
  return 0;
}

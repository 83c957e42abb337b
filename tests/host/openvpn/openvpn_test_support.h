/*
 * Gives the OpenVPN engine tests their expected paths and child environment, builders for connect
 * envelopes, a log of reported states and a scripted management peer. An envelope is JSON text
 * with the OpenVPN configuration as a plain value and, if given, the Cloak JSON wrapped in Base64.
 * The engine reports into StateLog from its own threads, while the peer holds its conversation on
 * a thread started by Listen, on a port that ManagementPort can read from a launch. Both classes
 * guard what they record with a mutex and signal a condition variable, so tests wait for events
 * instead of sleeping.
 */
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "host/connection_state.h"
#include "host/platform/sim/sim_windows.h"
#include "tests/host/openvpn/loopback_listener.h"

namespace host_test {

using Json = nlohmann::ordered_json;

inline const std::u16string kProgramFolder = u"C:\\Program Files\\Orvanta";
inline const std::u16string kOpenVpnExe = u"C:\\Program Files\\Orvanta\\openvpn.exe";
inline const std::u16string kCloakExe = u"C:\\Program Files\\Orvanta\\ck-client.exe";
// The protected folder: every file openvpn.exe and ck-client.exe are given, and openvpn.exe's log.
inline const std::u16string kDataFolder = u"C:\\Program Files\\Orvanta\\protected";
// Has to stay below kDataFolder, whose value it copies at start-up.
inline const std::u16string kLogFolder = kDataFolder;
// The Cloak and password files are this path with a suffix added, so all three lie in the
// protected folder.
inline const std::u16string kConfigPath = u"C:\\Program Files\\Orvanta\\protected\\tunnel.conf";
inline const std::u16string kCloakPath =
    u"C:\\Program Files\\Orvanta\\protected\\tunnel.conf.cloak.json";
inline const std::u16string kPasswordPath =
    u"C:\\Program Files\\Orvanta\\protected\\tunnel.conf.management";
// The whole environment openvpn.exe and ck-client.exe start with on the simulated Windows.
inline const host::platform::Platform::Environment kChildEnvironment = {
    {u"PATH", u"C:\\Windows\\system32"},
    {u"SystemRoot", u"C:\\Windows"},
    {u"TEMP", u"C:\\Windows\\Temp"},
    {u"TMP", u"C:\\Windows\\Temp"},
    {u"windir", u"C:\\Windows"}};

// Three bytes form a 24-bit number that is cut into four 6-bit indexes: "Man" is 0x4D616E, which
// gives 19, 22, 5, 46 and so "TWFu".
inline std::string Base64(const std::string& bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  // Adding to i instead of subtracting from the size keeps the unsigned comparison right for
  // inputs shorter than two bytes.
  for (; i + 2 < bytes.size(); i += 3) {
    // Without the casts a byte of 0x80 or more, as in the UTF-8 of "ü", could be negative and
    // spill over the other bits.
    const auto n = (static_cast<unsigned char>(bytes[i]) << 16) |
                   (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                   static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += kAlphabet[(n >> 6) & 63];
    out += kAlphabet[n & 63];
  }
  // One byte left fills two characters, "M" giving "TQ=="; two bytes left fill three, "Ma" giving
  // "TWE=".
  if (i + 1 == bytes.size()) {
    const auto n = static_cast<unsigned char>(bytes[i]) << 16;
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += "==";
  } else if (i + 2 == bytes.size()) {
    const auto n = (static_cast<unsigned char>(bytes[i]) << 16) |
                   (static_cast<unsigned char>(bytes[i + 1]) << 8);
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += kAlphabet[(n >> 6) & 63];
    out += '=';
  }
  return out;
}

// The configuration is a Json value and not a string, so a test can also pass a wrong type such as
// a boolean.
inline std::string OpenVpnEnvelope(const Json& config, const Json& cloak = Json()) {
  Json envelope = {{"protocol", "OPENVPN"}, {"hostName", "h"}};
  envelope["openvpn_config_data"] = Json{{"config", config}};
  // The default argument is a JSON null, which leaves the Cloak key out altogether.
  if (!cloak.is_null()) envelope["cloak_config_data"] = cloak;
  return envelope.dump();
}

inline Json CloakData(const Json& cloak_json) {
  return Json{{"config", Base64(cloak_json.dump())}};
}

// The states a callback saw, with a wait for the next ones.
class StateLog {
 public:
  // The callback holds a bare pointer to this log, so the log must outlive every engine thread
  // that may still report. States from successive connects add up in one list.
  host::ConnectionStateCallback Callback() {
    return [this](host::ConnectionStateCode code) {
      std::lock_guard lock(mutex_);
      states_.push_back(code);
      changed_.notify_all();
    };
  }
  std::vector<int32_t> Get() {
    std::lock_guard lock(mutex_);
    return states_;
  }
  bool WaitForCount(std::size_t count,
                    std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    std::unique_lock lock(mutex_);
    // Returns at once if enough states are already there, and false on a timeout. More states than
    // asked for also count as success.
    return changed_.wait_for(lock, timeout, [&] { return states_.size() >= count; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<int32_t> states_;
};

// The management interface of a scripted openvpn.exe, on a real loopback socket of this test:
// it asks for the password of the sim's password file, then answers the engine's commands and
// sends what the test gives it.
class ManagementPeer {
 public:
  struct Script {
    bool ask_password = true;
    std::string first_words;                  // sent instead of the prompt when it does not ask
    std::vector<std::string> after_commands;  // sent once "bytecount 2" has arrived
    bool close_after = false;                 // closes at once after them
  };

  ManagementPeer(host::platform::SimWindows& windows, Script script)
      : windows_(windows), script_(std::move(script)) {}
  ~ManagementPeer() { Close(); }

  // Listens at once; the conversation runs on a thread of its own.
  bool Listen(std::uint16_t port) {
    listener_ = LoopbackSocket::Listen(port);
    if (!listener_.valid()) return false;
    port_ = port;
    thread_ = std::thread([this] { Run(); });
    return true;
  }
  void Send(const std::string& text) {
    // Both the test and the peer's thread send, so this takes the lock itself; callers must not
    // hold it.
    std::lock_guard lock(mutex_);
    client_.Send(text);
  }
  void Close() {
    bool accepted;
    {
      std::lock_guard lock(mutex_);
      // Set under the lock that Run takes to store its client. Either the client is already stored
      // and the shutdown ends its read, or Run sees the flag and leaves. A second Close finds no
      // thread to join.
      closing_ = true;
      accepted = client_.valid();
      client_.Shutdown();
    }
    // A thread still waiting to accept is woken by a connection of our own.
    if (!accepted && thread_.joinable()) LoopbackSocket::Connect(port_);
    if (thread_.joinable()) thread_.join();
  }
  std::vector<std::string> Received() {
    std::lock_guard lock(mutex_);
    return received_;
  }
  bool WaitForLine(const std::string& line,
                   std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] {
      for (const auto& l : received_) {
        if (l == line) return true;
      }
      return false;
    });
  }

 private:
  void Run() {
    // Accepted into a local without the lock, since Close needs the lock while this blocks.
    LoopbackSocket client = listener_.Accept();
    listener_.Close();
    if (!client.valid()) return;
    {
      std::lock_guard lock(mutex_);
      if (closing_) return;
      client_ = std::move(client);
    }
    // The engine writes the password file before it starts openvpn.exe, so the file exists by the
    // time somebody connects. The newline is not part of the password.
    const auto entry = windows_.Entry(kPasswordPath);
    std::string password = entry ? entry->content.substr(0, entry->content.find('\n')) : "";
    if (script_.ask_password) {
      Send("ENTER PASSWORD:");
    } else {
      Send(script_.first_words);
    }
    std::string line;
    // If no prompt is sent, no password is expected, and the first line already counts as a
    // command.
    bool authenticated = !script_.ask_password;
    while (client_.ReadLine(&line)) {
      {
        std::lock_guard lock(mutex_);
        received_.push_back(line);
        changed_.notify_all();
      }
      // The first line after the prompt is taken as the password, with a single try.
      if (!authenticated) {
        authenticated = true;
        if (line != password) {
          Send("ERROR: bad password\r\n");
          break;
        }
        Send("SUCCESS: password is correct\r\n>INFO:OpenVPN Management Interface Version 5\r\n");
      } else if (line == "bytecount 2") {
        // This is the last command the engine sends on connecting, so the scripted lines reach it
        // when its setup is done.
        for (const auto& text : script_.after_commands) Send(text);
        if (script_.close_after) break;
      } else if (line == "signal SIGTERM") {
        Send(">STATE:1700000009,EXITING,SIGTERM,,,,,\r\n");
        break;
      }
    }
    std::lock_guard lock(mutex_);
    client_.Shutdown();
  }

  host::platform::SimWindows& windows_;
  Script script_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool closing_ = false;
  std::uint16_t port_ = 0;
  LoopbackSocket listener_;
  LoopbackSocket client_;
  std::vector<std::string> received_;
  std::thread thread_;
};

// The management port named on a command line built by the engine.
inline std::uint16_t ManagementPort(const std::u16string& command_line) {
  // Reads the digits right after this text, stopping at the space before the password path. The
  // result is 0 if the option is absent or no digit follows.
  const std::u16string key = u"--management 127.0.0.1 ";
  const auto at = command_line.find(key);
  if (at == std::u16string::npos) return 0;
  std::uint32_t port = 0;
  for (std::size_t i = at + key.size();
       i < command_line.size() && command_line[i] >= u'0' && command_line[i] <= u'9'; ++i) {
    port = port * 10 + (command_line[i] - u'0');
  }
  return static_cast<std::uint16_t>(port);
}

}  // namespace host_test

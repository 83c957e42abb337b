// A stand-in for libxray.dll with the same exports and scripted behaviour, built as a shared
// library (.so here, .dll in the Windows build) so that the engine's loading and calling code
// runs for real. Tests script it through OrvantaStandInScript and read back what it saw.
// Loaded by the whole program, which scripts nothing, it follows its environment instead:
// with ORVANTA_XRAY_STANDIN_FOLLOW_CONFIG set it listens on the SOCKS inbound port of the
// configuration it is started with, and with ORVANTA_XRAY_STANDIN_MARKER set it writes "waiting"
// into that folder once started, for the runner that then adds the tunnel adapter. While that
// folder holds "pings-held", a delay test waits for the runner to remove it before it answers
// (and writes "ping-held" there as it begins to wait): the runner sees the program's screens of
// a delay test under way for as long as it needs. ORVANTA_XRAY_STANDIN_PING_ANSWER, when set,
// is the answer of every delay test.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#ifdef _WIN32
#include <winsock2.h>
#define STANDIN_EXPORT extern "C" __declspec(dllexport)
using Socket = SOCKET;
constexpr Socket kNoSocket = INVALID_SOCKET;
void CloseSocket(Socket s) { closesocket(s); }
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#define STANDIN_EXPORT extern "C" __attribute__((visibility("default")))
using Socket = int;
constexpr Socket kNoSocket = -1;
void CloseSocket(Socket s) { close(s); }
#endif

namespace {

std::mutex mutex;
std::string run_error;     // the start call's answer
int socks_port = 0;        // 0: the core never opens its SOCKS port
int running_answers = -1;  // IsRunning answers 1 this many times, then 0; -1 always 1
std::string ping_answer = "123:ok";
std::string last_config_path, last_data_dir, last_url;
int last_timeout = 0;
long long last_max_memory = 0;
std::atomic<int> outstanding{0};  // strings handed out and not yet freed
std::atomic<int> runs{0}, stops{0}, pings{0};
Socket listener = kNoSocket;
int socks_delay_ms = 0;  // the SOCKS port opens this long after the start call
std::thread opener;      // opens it late

void Listen(int port);

// Waits for a late opener outside the lock (it takes the lock itself).
void JoinOpener(std::unique_lock<std::mutex>& lock) {
  std::thread late = std::move(opener);
  if (!late.joinable()) return;
  lock.unlock();
  late.join();
  lock.lock();
}

char* Give(const std::string& text) {
  ++outstanding;
  char* copy = static_cast<char*>(std::malloc(text.size() + 1));
  std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

void Listen(int port) {
#ifdef _WIN32
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
#endif
  listener = socket(AF_INET, SOCK_STREAM, 0);
  if (listener == kNoSocket) return;
  int yes = 1;
  setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&yes), sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<unsigned short>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, 16) != 0) {
    CloseSocket(listener);
    listener = kNoSocket;
  }
}

// The port of the first SOCKS inbound of the configuration file, 0 when it has none.
int SocksPortOfConfig(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  const auto config = nlohmann::json::parse(std::istreambuf_iterator<char>(file),
                                            std::istreambuf_iterator<char>(), nullptr, false);
  if (!config.is_object() || !config.contains("inbounds") || !config["inbounds"].is_array())
    return 0;
  for (const auto& inbound : config["inbounds"]) {
    if (!inbound.is_object() || inbound.value("protocol", "") != "socks") continue;
    const auto port = inbound.find("port");
    if (port != inbound.end() && port->is_number_integer()) return port->get<int>();
  }
  return 0;
}

// The runner's marker folder is a Unix path; under wine its root is drive Z:.
std::string MarkerPath(const char* folder, const char* name) {
  std::string path = folder;
#ifdef _WIN32
  for (auto& c : path)
    if (c == '/') c = '\\';
  return "Z:" + path + "\\" + name;
#else
  return path + "/" + name;
#endif
}

void WriteMarker(const char* folder, const char* name) {
  std::ofstream(MarkerPath(folder, name), std::ios::binary).put('\n');
}

bool MarkerExists(const char* folder, const char* name) {
  return std::ifstream(MarkerPath(folder, name), std::ios::binary).is_open();
}

// Waits while the runner's marker folder holds "pings-held". The wait ends when the runner
// removes it; the bound only keeps a runner that died from holding the program for ever.
void HoldPingWhileMarked() {
  const char* folder = std::getenv("ORVANTA_XRAY_STANDIN_MARKER");
  if (!folder || !MarkerExists(folder, "pings-held")) return;
  WriteMarker(folder, "ping-held");
  const auto bound = std::chrono::steady_clock::now() + std::chrono::minutes(10);
  while (MarkerExists(folder, "pings-held") && std::chrono::steady_clock::now() < bound)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

void StopListening() {
  if (listener != kNoSocket) CloseSocket(listener);
  listener = kNoSocket;
}

}  // namespace

STANDIN_EXPORT char* LibXrayRunXray(const char* data_dir, const char* config_path,
                                    long long max_memory) {
  std::unique_lock lock(mutex);
  JoinOpener(lock);
  ++runs;
  last_data_dir = data_dir;
  last_config_path = config_path;
  last_max_memory = max_memory;
  if (!run_error.empty()) return Give(run_error);
  if (socks_port == 0 && std::getenv("ORVANTA_XRAY_STANDIN_FOLLOW_CONFIG"))
    socks_port = SocksPortOfConfig(config_path);
  if (const char* marker = std::getenv("ORVANTA_XRAY_STANDIN_MARKER"))
    WriteMarker(marker, "waiting");
  if (socks_port > 0 && socks_delay_ms > 0) {
    opener = std::thread([port = socks_port, delay = socks_delay_ms] {
      std::this_thread::sleep_for(std::chrono::milliseconds(delay));
      std::lock_guard late_lock(mutex);
      Listen(port);
    });
  } else if (socks_port > 0) {
    Listen(socks_port);
  }
  return Give("");
}

#ifndef STANDIN_WITHOUT_STOP
STANDIN_EXPORT char* LibXrayStopXray() {
  std::unique_lock lock(mutex);
  JoinOpener(lock);
  ++stops;
  StopListening();
  return Give("");
}
#endif

STANDIN_EXPORT char* LibXrayXrayVersion() { return Give("stand-in"); }

STANDIN_EXPORT void LibXrayFreeString(char* text) {
  --outstanding;
  std::free(text);
}

STANDIN_EXPORT int LibXrayIsRunning() {
  std::lock_guard lock(mutex);
  if (running_answers < 0) return 1;
  if (running_answers == 0) return 0;
  --running_answers;
  return 1;
}

STANDIN_EXPORT char* LibXrayPingOutbound(const char* data_dir, const char* config_path, int timeout,
                                         const char* url) {
  // Outside the lock: the other calls go on while a delay test is held.
  HoldPingWhileMarked();
  std::lock_guard lock(mutex);
  ++pings;
  last_data_dir = data_dir;
  last_config_path = config_path;
  last_timeout = timeout;
  last_url = url;
  const char* answer = std::getenv("ORVANTA_XRAY_STANDIN_PING_ANSWER");
  return Give(answer ? answer : ping_answer);
}

// --- Scripting and inspection, for the tests only.
STANDIN_EXPORT void OrvantaStandInScript(const char* key, const char* value) {
  std::unique_lock lock(mutex);
  const std::string k = key;
  if (k == "reset") {
    JoinOpener(lock);
    socks_delay_ms = 0;
    StopListening();
    run_error.clear();
    socks_port = 0;
    running_answers = -1;
    ping_answer = "123:ok";
    last_config_path.clear();
    last_data_dir.clear();
    last_url.clear();
    last_timeout = 0;
    last_max_memory = 0;
    runs = stops = pings = 0;
  } else if (k == "run_error") {
    run_error = value;
  } else if (k == "socks_port") {
    socks_port = std::atoi(value);
  } else if (k == "socks_delay_ms") {
    socks_delay_ms = std::atoi(value);
  } else if (k == "running_answers") {
    running_answers = std::atoi(value);
  } else if (k == "ping_answer") {
    ping_answer = value;
  }
}

// "outstanding", "runs", "stops", "pings", "timeout", "max_memory_is_max".
STANDIN_EXPORT long long OrvantaStandInCount(const char* what) {
  std::lock_guard lock(mutex);
  const std::string w = what;
  if (w == "outstanding") return outstanding;
  if (w == "runs") return runs;
  if (w == "stops") return stops;
  if (w == "pings") return pings;
  if (w == "timeout") return last_timeout;
  if (w == "max_memory_is_max") return last_max_memory == 9223372036854775807LL;
  return -1;
}

// "config_path", "data_dir", "url": copied into `buffer` (zero-terminated, cut to `size`).
STANDIN_EXPORT void OrvantaStandInText(const char* what, char* buffer, int size) {
  std::lock_guard lock(mutex);
  const std::string w = what;
  const std::string& text = w == "config_path" ? last_config_path
                            : w == "data_dir"  ? last_data_dir
                                               : last_url;
  std::snprintf(buffer, static_cast<std::size_t>(size), "%s", text.c_str());
}

// A loopback port free at this moment, for a test's SOCKS inbound.
STANDIN_EXPORT int OrvantaStandInFreePort() {
#ifdef _WIN32
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
#endif
  Socket s = socket(AF_INET, SOCK_STREAM, 0);
  if (s == kNoSocket) return 0;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int port = 0;
  if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
#ifdef _WIN32
    int length = sizeof address;
#else
    socklen_t length = sizeof address;
#endif
    if (getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0)
      port = ntohs(address.sin_port);
  }
  CloseSocket(s);
  return port;
}

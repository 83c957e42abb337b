// A stand-in for tunnel.dll with its export WireGuardTunnelService, built as a shared library
// (.so here, .dll in the Windows build). It records the configuration it receives, answers the
// UAPI "get=1" request with a scripted reply and returns a scripted result.
//
// Two ways to run: a test attaches a host (the simulated service manager) and the stand-in
// reports through it; without a host, on Windows, it is a real service of its own process: it
// runs the service control dispatcher, serves the UAPI named pipe and writes what it received
// into "standin-received.conf" beside itself.
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#ifdef _WIN32
#include <windows.h>
#define STANDIN_EXPORT extern "C" __declspec(dllexport)
#else
#define STANDIN_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// What the simulated Windows side offers a service's library.
struct OrvantaTunnelHost {
  void* context;
  void (*report_running)(void* context, unsigned after_ms);
  void (*report_pending)(void* context, unsigned wait_hint_ms);
  void (*wait_for_stop)(void* context);
  void (*add_adapter)(void* context, const char16_t* alias, unsigned after_ms);
  void (*remove_adapter)(void* context, const char16_t* alias);
  void (*serve_pipe)(void* context, const char16_t* path);
  void (*stop_pipe)(void* context, const char16_t* path);
};

namespace {

std::mutex mutex;
const OrvantaTunnelHost* host = nullptr;
bool result = true;
bool refuse_at_once = false;  // the library turns the text down before any service work
bool never_running = false;   // stays START_PENDING
unsigned running_after_ms = 0;
long adapter_after_ms = 0;  // -1: never
unsigned pending_hint_ms = 0;
bool uapi_silent = false;
const char kDefaultReply[] =
    "private_key=0000000000000000000000000000000000000000000000000000000000000001\n"
    "listen_port=51820\n"
    "public_key=1111111111111111111111111111111111111111111111111111111111111111\n"
    "endpoint=203.0.113.7:51820\n"
    "last_handshake_time_sec=1700000000\n"
    "rx_bytes=4096\n"
    "tx_bytes=1024\n"
    "errno=0\n\n";
std::string uapi_reply = kDefaultReply;
std::string last_config, last_name;
long calls = 0, uapi_requests = 0;

std::string Narrow(const char16_t* text) {
  std::string out;
  for (; text && *text; ++text) {
    const char32_t c = *text;
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

const char16_t kPipe[] = u"\\\\.\\pipe\\ProtectedPrefix\\Administrators\\AmneziaWG\\Orvanta";

#ifdef _WIN32
SERVICE_STATUS_HANDLE status_handle = nullptr;
HANDLE stop_event = nullptr;
std::wstring received_path;

void SetState(DWORD state) {
  SERVICE_STATUS status{};
  status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  status.dwCurrentState = state;
  status.dwControlsAccepted = state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP : 0;
  SetServiceStatus(status_handle, &status);
}

DWORD WINAPI Handler(DWORD control, DWORD, void*, void*) {
  if (control == SERVICE_CONTROL_STOP) {
    SetState(SERVICE_STOP_PENDING);
    SetEvent(stop_event);
  }
  return NO_ERROR;
}

HANDLE NewPipeInstance() {
  return CreateNamedPipeW(reinterpret_cast<const wchar_t*>(kPipe), PIPE_ACCESS_DUPLEX,
                          PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, PIPE_UNLIMITED_INSTANCES,
                          65536, 65536, 0, nullptr);
}

DWORD WINAPI ServeClient(void* handle) {
  HANDLE pipe = static_cast<HANDLE>(handle);
  char request[64] = {};
  DWORD read = 0;
  ReadFile(pipe, request, sizeof request - 1, &read, nullptr);
  std::string reply;
  {
    std::lock_guard lock(mutex);
    ++uapi_requests;
    reply = uapi_reply;
  }
  DWORD written = 0;
  WriteFile(pipe, reply.data(), static_cast<DWORD>(reply.size()), &written, nullptr);
  FlushFileBuffers(pipe);
  DisconnectNamedPipe(pipe);
  CloseHandle(pipe);
  return 0;
}

// Several listeners, each serving one client at a time: while one makes its next instance,
// the others listen, so a client never finds the name missing or busy.
constexpr int kListeners = 4;

DWORD WINAPI ServePipe(void* first) {
  HANDLE pipe = static_cast<HANDLE>(first);
  while (pipe != INVALID_HANDLE_VALUE) {
    if (ConnectNamedPipe(pipe, nullptr) || GetLastError() == ERROR_PIPE_CONNECTED) {
      ServeClient(pipe);
    } else {
      CloseHandle(pipe);
    }
    pipe = NewPipeInstance();
  }
  return 1;
}

void WINAPI ServiceMain(DWORD, wchar_t**) {
  status_handle = RegisterServiceCtrlHandlerExW(L"OrvantaTunnel", Handler, nullptr);
  stop_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  for (int i = 0; i < kListeners; ++i)
    CreateThread(nullptr, 0, ServePipe, NewPipeInstance(), 0, nullptr);
  SetState(SERVICE_RUNNING);
  WaitForSingleObject(stop_event, INFINITE);
  SetState(SERVICE_STOPPED);
}

void WriteReceived(const std::string& config) {
  wchar_t module[MAX_PATH] = {};
  HMODULE self = nullptr;
  GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<const wchar_t*>(&WriteReceived), &self);
  GetModuleFileNameW(self, module, MAX_PATH);
  std::wstring path = module;
  path = path.substr(0, path.find_last_of(L'\\') + 1) + L"standin-received.conf";
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, config.data(), static_cast<DWORD>(config.size()), &written, nullptr);
  CloseHandle(file);
}

unsigned char RunRealService(const std::string& config) {
  WriteReceived(config);
  if (refuse_at_once) return 0;
  wchar_t name[] = L"OrvantaTunnel";
  SERVICE_TABLE_ENTRYW table[] = {{name, ServiceMain}, {nullptr, nullptr}};
  return StartServiceCtrlDispatcherW(table) ? 1 : 0;
}
#endif

}  // namespace

STANDIN_EXPORT unsigned char WireGuardTunnelService(const char16_t* config, const char16_t* name) {
  const OrvantaTunnelHost* attached;
  bool refuse, pending, answer;
  unsigned running_after, hint;
  long adapter_after;
  {
    std::lock_guard lock(mutex);
    ++calls;
    last_config = Narrow(config);
    last_name = Narrow(name);
    attached = host;
    refuse = refuse_at_once;
    pending = never_running;
    running_after = running_after_ms;
    hint = pending_hint_ms;
    adapter_after = adapter_after_ms;
    answer = result;
  }
  if (!attached) {
#ifdef _WIN32
    return RunRealService(Narrow(config));
#else
    return 0;
#endif
  }
  if (refuse) return 0;
  if (pending) {
    attached->report_pending(attached->context, hint);
  } else {
    attached->report_running(attached->context, running_after);
  }
  if (adapter_after >= 0)
    attached->add_adapter(attached->context, name, static_cast<unsigned>(adapter_after));
  attached->serve_pipe(attached->context, kPipe);
  attached->wait_for_stop(attached->context);
  attached->stop_pipe(attached->context, kPipe);
  attached->remove_adapter(attached->context, name);
  return answer ? 1 : 0;
}

// The test's side.
STANDIN_EXPORT void OrvantaTunnelStandInAttach(const OrvantaTunnelHost* attached) {
  std::lock_guard lock(mutex);
  host = attached;
}

STANDIN_EXPORT void OrvantaStandInScript(const char* key, const char* value) {
  std::lock_guard lock(mutex);
  const std::string k = key;
  const std::string v = value ? value : "";
  if (k == "reset") {
    result = true;
    refuse_at_once = never_running = uapi_silent = false;
    running_after_ms = pending_hint_ms = 0;
    adapter_after_ms = 0;
    uapi_reply = kDefaultReply;
    last_config.clear();
    last_name.clear();
    calls = uapi_requests = 0;
  } else if (k == "result") {
    result = v == "1";
  } else if (k == "refuse_at_once") {
    refuse_at_once = v == "1";
  } else if (k == "never_running") {
    never_running = v == "1";
  } else if (k == "running_after_ms") {
    running_after_ms = static_cast<unsigned>(std::stoul(v));
  } else if (k == "pending_hint_ms") {
    pending_hint_ms = static_cast<unsigned>(std::stoul(v));
  } else if (k == "adapter_after_ms") {
    adapter_after_ms = std::stol(v);
  } else if (k == "uapi_reply") {
    uapi_reply = v;
  } else if (k == "uapi_silent") {
    uapi_silent = v == "1";
  }
}

// The reply to one UAPI request: its length, copied into `out` when it fits; -1 when the
// tunnel does not answer.
STANDIN_EXPORT long OrvantaTunnelStandInAnswer(const char* request, char* out, long size) {
  std::lock_guard lock(mutex);
  if (!out) ++uapi_requests;  // asked twice per request: for the length, then for the text
  if (uapi_silent || std::strcmp(request, "get=1\n\n") != 0) return -1;
  const long length = static_cast<long>(uapi_reply.size());
  if (length <= size) std::memcpy(out, uapi_reply.data(), uapi_reply.size());
  return length;
}

STANDIN_EXPORT long long OrvantaStandInCount(const char* what) {
  std::lock_guard lock(mutex);
  const std::string w = what;
  if (w == "calls") return calls;
  if (w == "uapi_requests") return uapi_requests;
  return -1;
}

STANDIN_EXPORT void OrvantaStandInText(const char* what, char* buffer, int size) {
  std::lock_guard lock(mutex);
  const std::string w = what;
  const std::string& text = w == "config" ? last_config : last_name;
  std::snprintf(buffer, static_cast<std::size_t>(size), "%s", text.c_str());
}

#include "host/openvpn/openvpn_engine.h"

#include <utility>

#include "host/executable_path.h"
#include "host/failure_text.h"
#include "host/openvpn/cloak_client.h"
#include "host/openvpn/config_directives.h"
#include "host/openvpn/json_string_member.h"
#include "host/openvpn/launch_hidden_in_job.h"
#include "host/product_names.h"
#include "host/protected_config_file.h"
#include "host/secure_wipe.h"
#include "host/text.h"
#include "host/xray/bounded_json.h"

namespace host {

using platform::Platform;

std::u16string OpenVpnTunnelEngine::PasswordFilePath() {
  const auto local_app_data = platform_.LocalAppDataFolder();
  if (!local_app_data) return {};
  return *local_app_data + kProductFolder + kManagementPasswordFile;
}

void OpenVpnTunnelEngine::UndoCloak(Platform::ProcessHandle cloak,
                                    const std::u16string& cloak_path) {
  if (!cloak) return;
  platform_.TerminateProcess(cloak, 0);
  platform_.WaitForProcess(cloak, kStopWaitMs);
  platform_.CloseProcess(cloak);
  platform_.RemoveFile(cloak_path);
  routes_.RemoveServerExclusionRoutes();
}

bool OpenVpnTunnelEngine::Connect(const std::string& envelope_text,
                                  ConnectionStateCallback on_state, std::string* error) {
  if (running_) return Fail(error, "a connection is already running");
  platform_.StartWinsock();

  const auto envelope = ParseBoundedJson(envelope_text);
  if (!envelope.is_object()) return Fail(error, "envelope is not a valid JSON object");
  const auto data = envelope.find("openvpn_config_data");
  if (data == envelope.end() || !data->is_object())
    return Fail(error, "envelope has no openvpn_config_data object");
  std::string config = JsonStringMember(*data, "config").value_or("");
  if (config.empty()) return Fail(error, "openvpn_config_data.config is empty");
  // The configuration comes from the server and this program runs elevated.
  if (const auto refused = RefusedOpenVpnDirective(config)) {
    SecureWipe(config);
    return Fail(error, "openvpn config directive '" + *refused + "' is not allowed");
  }

  const std::u16string directory = ExecutableDirectory(platform_);
  if (directory.empty()) {
    SecureWipe(config);
    return Fail(error, "could not resolve executable directory");
  }
  // From here on the system changes: a new connection.
  if (connect_state_) ++connect_state_->connection_generation;

  const Platform::JobHandle job = platform_.CreateJob(/*kill_on_close=*/true);
  const auto close_job = [&] {
    if (job) platform_.CloseJob(job);
  };

  Platform::ProcessHandle cloak = 0;
  std::u16string cloak_path;
  const auto cloak_data = envelope.find("cloak_config_data");
  if (cloak_data != envelope.end() && cloak_data->is_object()) {
    std::string cloak_error;
    if (!StartCloakClient(platform_, routes_, *cloak_data, config, directory, job, &cloak,
                          &cloak_path, &cloak_error)) {
      close_job();
      SecureWipe(config);
      return Fail(error, cloak_error);
    }
  }

  std::string write_error;
  const std::u16string config_path = WriteProtectedConfigFile(platform_, config, &write_error);
  SecureWipe(config);
  if (config_path.empty()) {
    UndoCloak(cloak, cloak_path);
    close_job();
    return Fail(error, write_error);
  }
  const auto undo_all = [&] {
    platform_.RemoveFile(config_path);
    UndoCloak(cloak, cloak_path);
    close_job();
  };

  const auto port = platform_.ReserveLoopbackPort();
  if (!port || *port == 0) {
    undo_all();
    return Fail(error, "could not reserve a management port");
  }

  // The management interface asks for a fresh password, so that nothing else on this machine
  // can steer openvpn.exe, and the engine trusts only a listener that asks for it.
  unsigned char random[kPasswordBytes];
  std::string password;
  const std::u16string password_path = DirectoryOf(config_path) + kManagementPasswordFile;
  if (!platform_.RandomBytes(random, sizeof random)) {
    undo_all();
    return Fail(error, "could not make a management password");
  }
  static constexpr char kHex[] = "0123456789abcdef";
  for (const unsigned char byte : random) {
    password += kHex[byte >> 4];
    password += kHex[byte & 0x0F];
  }
  for (auto& byte : random) static_cast<volatile unsigned char&>(byte) = 0;
  if (!platform_.WriteProtectedFile(password_path, kProtectedConfigSddl, password + "\n").ok()) {
    SecureWipe(password);
    undo_all();
    return Fail(error, "could not write the management password file");
  }

  // openvpn.exe runs elevated and opens its log by path: never in a folder the user can write.
  std::optional<std::u16string> log_folder = platform_.ProgramDataFolder();
  if (log_folder) {
    *log_folder += kProductFolder;
    if (!platform_.ProtectedFolder(*log_folder, kProtectedFolderSddl)) log_folder.reset();
  }

  std::u16string command_line = u"\"" + directory + u"\\openvpn.exe\" --config \"" + config_path +
                                u"\" --script-security 1 --management 127.0.0.1 " +
                                Utf8ToUtf16(std::to_string(*port)) + u" \"" + password_path +
                                u"\" --verb 3";
  if (log_folder) command_line += u" --log \"" + *log_folder + kOpenVpnLogFile + u"\"";

  Platform::ProcessHandle openvpn = 0;
  if (!LaunchHiddenInJob(platform_, command_line, directory, job, &openvpn)) {
    SecureWipe(password);
    platform_.RemoveFile(password_path);
    undo_all();
    return Fail(error, "could not start openvpn.exe");
  }

  auto connection = std::make_shared<Connection>();
  {
    std::lock_guard lock(mutex_);
    job_ = job;
    openvpn_ = openvpn;
    cloak_ = cloak;
    config_path_ = config_path;
    cloak_path_ = cloak_path;
    password_path_ = password_path;
    connection_ = connection;
    received_ = 0;
    sent_ = 0;
  }
  running_ = true;

  if (on_state) on_state(kStateConnecting);

  const std::uint16_t management_port = *port;
  if (!management_threads_.Start(
          [this, connection, management_port, password = std::move(password), on_state]() mutable {
            ManagementLoop(connection, management_port, std::move(password), on_state);
          })) {
    // openvpn.exe runs but cannot be followed: the monitor counts it as connected until a
    // disconnect; report the failure so that the user disconnects.
    Report(*connection, on_state, kStateFailed);
  }
  return true;
}

void OpenVpnTunnelEngine::Counters(int64_t* received, int64_t* sent) {
  if (received) *received = received_;
  if (sent) *sent = sent_;
}

void OpenVpnTunnelEngine::Stop() {
  if (!running_.exchange(false)) return;
  std::lock_guard lock(mutex_);
  if (connection_) {
    connection_->running = false;
    if (connection_->socket != Platform::kInvalidSocket) {
      platform_.SendOnSocket(connection_->socket, "signal SIGTERM\n");
      platform_.ShutdownSocket(connection_->socket);
    }
  }
  if (openvpn_) {
    if (!platform_.WaitForProcess(openvpn_, kStopWaitMs)) platform_.TerminateProcess(openvpn_, 0);
    platform_.CloseProcess(openvpn_);
    openvpn_ = 0;
  }
  UndoCloak(cloak_, cloak_path_);
  cloak_ = 0;
  cloak_path_.clear();
  if (job_) {
    platform_.CloseJob(job_);
    job_ = 0;
  }
  for (auto* path : {&config_path_, &password_path_}) {
    if (!path->empty()) platform_.RemoveFile(*path);
    path->clear();
  }
  routes_.RemoveServerExclusionRoutes();
  if (connection_) {
    std::lock_guard retire(connection_->report_mutex);
    connection_->retired = true;
  }
  received_ = 0;
  sent_ = 0;
}

void OpenVpnTunnelEngine::RemoveLeftoverFiles() {
  if (running_) return;
  const std::u16string path = PasswordFilePath();
  if (!path.empty()) platform_.RemoveFile(path);
}

}  // namespace host

#include "host/openvpn/openvpn_engine.h"

#include <utility>

#include "host/executable_path.h"
#include "host/failure_text.h"
#include "host/openvpn/child_environment.h"
#include "host/openvpn/cloak_client.h"
#include "host/openvpn/json_string_member.h"
#include "host/openvpn/launch_hidden_in_job.h"
#include "host/openvpn/openvpn_config_model.h"
#include "host/openvpn/openvpn_config_writer.h"
#include "host/product_names.h"
#include "host/protected_config_file.h"
#include "host/text.h"
#include "host/xray/bounded_json.h"

namespace host {

using platform::Platform;

std::u16string OpenVpnTunnelEngine::PasswordFilePath() {
  const auto folder = ProtectedDataFolderPath(platform_);
  if (!folder) return {};
  return *folder + kManagementPasswordFile;
}

bool OpenVpnTunnelEngine::Connect(const std::string& envelope_text,
                                  ConnectionStateCallback on_state, std::string* error) {
  const OpenVpnOutcome failed = TryConnect(envelope_text, std::move(on_state));
  if (!failed) return true;
  return Fail(error, OpenVpnFailureText(*failed));
}

OpenVpnOutcome OpenVpnTunnelEngine::TryConnect(const std::string& envelope_text,
                                               ConnectionStateCallback on_state) {
  using F = OpenVpnFailure;
  if (running_) return Failed(F::kAlreadyRunning);
  platform_.StartWinsock();

  const auto envelope = ParseBoundedJson(envelope_text);
  if (!envelope.is_object()) return Failed(F::kEnvelopeNotObject);
  const auto data = envelope.find("openvpn_config_data");
  if (data == envelope.end() || !data->is_object()) return Failed(F::kNoConfigData);
  WipedText config(JsonStringMember(*data, "config").value_or(""));
  if (config.empty()) return Failed(F::kConfigEmpty);
  // The configuration comes from the server and this program runs elevated: openvpn.exe gets
  // only what the model holds, written afresh.
  OpenVpnConfig model;
  if (auto refused = ParseOpenVpnConfig(config.str(), &model)) return refused;
  config = WriteOpenVpnConfig(model);

  const std::u16string directory = ExecutableDirectory(platform_);
  if (directory.empty()) return Failed(F::kNoExecutableDirectory);
  // From here on the system changes: a new connection.
  if (connect_state_) ++connect_state_->connection_generation;

  // One clean-up scope: whatever is acquired below goes again, in reverse order, when a step
  // fails; on success it moves into the running state.
  Acquired acquired;
  acquired.job = OwnedJob::KillOnClose(platform_);

  const auto cloak_data = envelope.find("cloak_config_data");
  if (cloak_data != envelope.end() && cloak_data->is_object()) {
    if (auto failed = StartCloakClient(platform_, routes_, *cloak_data, model, directory,
                                       acquired.job.get(), &acquired.cloak))
      return failed;
  }

  std::string write_error;
  acquired.config = OwnedFile(platform_, WriteProtectedConfigFile(platform_, kTunnelConfigFile,
                                                                  config.str(), &write_error));
  config = WipedText();
  if (!acquired.config) return Failed(F::kConfigNotWritten, std::move(write_error));

  const auto port = platform_.ReserveLoopbackPort();
  if (!port || *port == 0) return Failed(F::kNoManagementPort);

  // The management interface asks for a fresh password, so that nothing else on this machine
  // can steer openvpn.exe, and the engine trusts only a listener that asks for it.
  WipedText password;
  {
    WipedText random(std::string(kPasswordBytes, '\0'));
    if (!platform_.RandomBytes(random.str().data(), kPasswordBytes))
      return Failed(F::kNoManagementPassword);
    static constexpr char kHex[] = "0123456789abcdef";
    for (const char c : random.str()) {
      const auto byte = static_cast<unsigned char>(c);
      password.str() += kHex[byte >> 4];
      password.str() += kHex[byte & 0x0F];
    }
  }
  std::string password_error;
  acquired.password_file = OwnedFile(
      platform_, WriteProtectedConfigFile(platform_, kManagementPasswordFile,
                                          WipedText(password.str() + "\n").str(), &password_error));
  if (!acquired.password_file) return Failed(F::kPasswordFileNotWritten);
  const std::u16string password_path = acquired.password_file.path();

  // openvpn.exe runs elevated and opens its files by path: all in the protected folder, checked
  // once more just before it starts.
  std::string folder_error;
  const std::u16string log_folder = PrepareProtectedDataFolder(platform_, &folder_error);
  if (log_folder.empty()) return Failed(F::kConfigNotWritten, std::move(folder_error));

  // openvpn.exe runs netsh, route and ipconfig from the Windows folder named here, and sees no
  // variable of this program's.
  const std::u16string windows = platform_.WindowsFolder();
  const auto environment = ChildEnvironment(platform_);
  if (windows.empty() || !environment) return Failed(F::kOpenVpnNotStarted);
  // The client never listens: "nobind" comes first, so that each <connection> of the
  // configuration, which starts from the options read before it, takes it too.
  std::u16string command_line =
      u"\"" + directory + u"\\openvpn.exe\" --win-sys \"" + windows + u"\" --nobind --config \"" +
      acquired.config.path() + u"\" --script-security 1 --management 127.0.0.1 " +
      Utf8ToUtf16(std::to_string(*port)) + u" \"" + password_path + u"\" --verb 3";
  command_line += u" --log \"" + log_folder + kOpenVpnLogFile + u"\"";

  acquired.openvpn =
      LaunchHiddenInJob(platform_, command_line, directory, *environment, acquired.job.get());
  if (!acquired.openvpn) return Failed(F::kOpenVpnNotStarted);

  auto connection = std::make_shared<Connection>();
  {
    std::lock_guard lock(mutex_);
    held_ = std::move(acquired);
    connection_ = connection;
    received_ = 0;
    sent_ = 0;
  }
  running_ = true;

  if (on_state) on_state(kStateConnecting);

  const std::uint16_t management_port = *port;
  // Shared, as the thread's body must be copyable; wiped when the last holder goes.
  auto secret = std::make_shared<WipedText>(std::move(password));
  if (!management_threads_.Start([this, connection, management_port, secret, on_state] {
        ManagementLoop(connection, management_port, std::move(*secret), on_state);
      })) {
    // openvpn.exe runs but cannot be followed: the monitor counts it as connected until a
    // disconnect; report the failure so that the user disconnects.
    Report(*connection, on_state, kStateFailed);
  }
  return std::nullopt;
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
  if (held_) {
    // Asked to end over its management interface: it gets time to go by itself.
    held_->openvpn.EndAfter(kStopWaitMs);
    // The rest in reverse order of acquisition.
    held_.reset();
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
  if (!path.empty()) platform_.RemoveProtectedFile(path);
}

}  // namespace host

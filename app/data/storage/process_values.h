#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace app {

class Context;

// The process-wide values kept in memory, read from the settings store at their first use;
// afterwards only their own setters change them. Lives in the Context.
class ProcessValues {
 public:
  explicit ProcessValues(Context& ctx) : ctx_(ctx) {}

  const std::string& token();
  void setToken(std::string value);
  // Counts the changes of the token (a sign-in, a sign-out, a cleared identity), so that work
  // begun for one session can tell, on any thread, that it belongs to an earlier one.
  std::shared_ptr<const std::atomic<std::uint64_t>> sessionChanges() const { return sessions_; }
  const std::string& remoteBase();
  void setRemoteBase(std::string value);
  const std::string& selectedDns();
  void setSelectedDns(std::string value);
  bool isConnectedToForceVpn();
  bool isConnectedNormalVpn();
  // Set the flag and store it.
  void setIsConnectedToForceVpn(bool value);
  void setIsConnectedNormalVpn(bool value);

 private:
  Context& ctx_;
  std::optional<std::string> token_;
  std::shared_ptr<std::atomic<std::uint64_t>> sessions_ =
      std::make_shared<std::atomic<std::uint64_t>>(0);
  std::optional<std::string> remoteBase_;
  std::optional<std::string> selectedDns_;
  std::optional<bool> forceVpn_;
  std::optional<bool> normalVpn_;
};

}  // namespace app

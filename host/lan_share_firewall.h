#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "host/native_log.h"
#include "host/platform/platform.h"
#include "host/tunnel_engines.h"

namespace host {

// Windows firewall rules that let other machines of the local network reach the Xray inbounds
// that listen on all addresses: for this program only, in the private profile, from the local
// subnet. Both rules (TCP and UDP) bear one name and are made and removed with netsh, run hidden
// from the system folder.
class LanShareFirewall final : public LanShareRules {
 public:
  static constexpr char16_t kRuleName[] = u"Orvanta LAN Share";
  static constexpr std::uint32_t kNetshTimeoutMs = 10000;

  LanShareFirewall(platform::Platform& platform, NativeLog& log) : platform_(platform), log_(log) {}

  // Replaces any rules of that name by rules for `ports`; nothing at all for an empty list.
  void OpenLanShareFirewall(const std::vector<std::int32_t>& ports);
  // Deletes the rules when this process installed them; once, however many callers race.
  void CloseLanShareFirewall();
  // Deletes the rules an earlier run may have left (a crash would leave the ports open). Runs
  // the delete command on the first call of the process only, so that a later call never
  // closes rules this process opened.
  void RemoveLeftoverRules() override;
  // "netsh " and `arguments`, run hidden; true exactly when it ended with 0 within 10 s.
  bool RunNetsh(const std::u16string& arguments);

  bool RulesInstalled() const { return installed_; }

 private:
  platform::Platform& platform_;
  NativeLog& log_;
  std::atomic<bool> installed_{false};
  std::atomic<bool> leftovers_removed_{false};
};

}  // namespace host

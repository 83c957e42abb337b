#include "host/lan_share_firewall.h"

#include "host/executable_path.h"
#include "host/text.h"

namespace host {
namespace {

std::u16string QuotedRuleName() {
  return u"\"" + std::u16string(LanShareFirewall::kRuleName) + u"\"";
}

std::u16string DeleteArguments() {
  return u"advfirewall firewall delete rule name=" + QuotedRuleName();
}

// Scoped to the program itself, the private profile and the local subnet: other machines of
// the LAN reach the shared inbounds, nothing beyond it, and no other program's ports.
std::u16string AddArguments(const std::u16string& program, const char16_t* protocol,
                            const std::string& ports) {
  return u"advfirewall firewall add rule name=" + QuotedRuleName() +
         u" dir=in action=allow program=\"" + program +
         u"\" profile=private remoteip=localsubnet protocol=" + protocol + u" localport=" +
         Utf8ToUtf16(ports);
}

// Decimal numbers joined by "," without blanks; built from integers only.
std::string PortList(const std::vector<std::int32_t>& ports) {
  std::string list;
  for (const auto port : ports) {
    if (!list.empty()) list += ',';
    list += std::to_string(port);
  }
  return list;
}

}  // namespace

void LanShareFirewall::OpenLanShareFirewall(const std::vector<std::int32_t>& ports) {
  if (ports.empty()) return;
  const std::string list = PortList(ports);
  RunNetsh(DeleteArguments());
  // The path goes between quotation marks: one that holds a quotation mark gets no rule.
  const std::u16string program = ExecutablePath(platform_);
  const bool quotable = !program.empty() && program.find(u'"') == std::u16string::npos;
  const bool tcp = quotable && RunNetsh(AddArguments(program, u"TCP", list));
  const bool udp = quotable && RunNetsh(AddArguments(program, u"UDP", list));
  if (tcp || udp) installed_ = true;
  log_.Enqueue(std::string("[orvanta/net] LAN share firewall rules ") +
               (tcp && udp ? "added" : "FAILED") + " for ports " + list);
}

void LanShareFirewall::CloseLanShareFirewall() {
  if (installed_.exchange(false)) RunNetsh(DeleteArguments());
}

void LanShareFirewall::RemoveLeftoverRules() {
  if (!leftovers_removed_.exchange(true)) RunNetsh(DeleteArguments());
}

bool LanShareFirewall::RunNetsh(const std::u16string& arguments) {
  // By its full path in the system folder: a netsh.exe planted on the search path (the
  // program's folder, the working folder) is never run with administrator rights.
  const std::u16string system = platform_.SystemFolder();
  if (system.empty()) return false;
  const auto exit_code =
      platform_.RunHiddenProcess(system + u"\\netsh.exe", u"netsh " + arguments, kNetshTimeoutMs);
  return exit_code && *exit_code == 0;
}

}  // namespace host

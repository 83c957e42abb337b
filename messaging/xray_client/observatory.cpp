#include "messaging/xray_client/observatory.h"

#include "messaging/host_address.h"

namespace messaging::xray_client {
namespace {

namespace address = messaging::host_address;

}  // namespace

Check ProbeUrl() {
  const Check text = Text(2048);
  return Leaf(
      [text](const Json& value, const std::string& place) -> Json {
        text(value, place);
        std::string_view rest = value.get_ref<const std::string&>();
        if (StartsWithFolded(rest, "https://")) {
          rest.remove_prefix(8);
        } else if (StartsWithFolded(rest, "http://")) {
          rest.remove_prefix(7);
        } else {
          Refuse(place);
        }
        std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
        if (authority.find('@') != std::string_view::npos) Refuse(place);
        if (const auto colon = authority.rfind(':'); colon != std::string_view::npos) {
          const std::string_view port = authority.substr(colon + 1);
          if (port.empty() || port.size() > 5 ||
              port.find_first_not_of("0123456789") != std::string_view::npos ||
              std::stol(std::string(port)) > 65535)
            Refuse(place);
          authority = authority.substr(0, colon);
        }
        const bool ipv4 = !address::Ipv4Readings(authority).empty();
        if (!(ipv4 || address::IsDomainName(authority)) || address::IsPrivateOrLocal(authority))
          Refuse(place);
        return value;
      },
      {"https://www.google.com/generate_204", "http://check.example:8080/x?y#z",
       "https://1.1.1.1/"});
}

const Check& BurstObservatory() {
  static const Check check = [] {
    const Check probe = ProbeUrl();
    Check connectivity = probe;
    connectivity.samples.push_back("");
    connectivity.run = [probe](const Json& value, const std::string& place) -> Json {
      if (value.is_string() && value.get_ref<const std::string&>().empty()) return value;
      return probe(value, place);
    };
    return Object({{"subjectSelector", TextOrListOf(Tag(), 256)},
                   {"pingConfig", Object({{"destination", probe},
                                          {"connectivity", connectivity},
                                          {"interval", Text(32)},
                                          {"timeout", Text(32)},
                                          {"samplingCount", Integer(1, 1000)}})}});
  }();
  return check;
}

}  // namespace messaging::xray_client

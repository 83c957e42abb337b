/*
 * Builds the JSON text of a group or a dashboard by appending to one string, going down from
 * dashboard to group to country to server. Each level turns its headJson() into text and splices
 * its list in by hand, so the commas and braces must come out as json::dump writes them for
 * toJson().
 */
#include "app/data/models/model_text.h"

#include <string_view>

namespace app {

namespace {

// `head`, an object's text, with the member `"name":[items]` added last.
template <class T, class Write>
void appendWithList(std::string& out, const Json& head, std::string_view name,
                    const std::vector<T>& items, Write write) {
  std::string text = json::dump(head);
  text.pop_back();  // its closing brace
  out += text;
  // The brace left from an empty head is one character and gets no comma; a head such as
  // {"id":"7"} has become {"id":"7" and needs one before the list.
  if (text.size() > 1) out += ',';
  out += json::dump(Json(std::string(name)));
  out += ":[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out += ',';
    write(out, items[i]);
  }
  out += "]}";
}

void appendCountry(std::string& out, const CountryServices& country) {
  // An absent list leaves the key out, but an empty one still writes "servers":[], as toJson()
  // does.
  if (!country.servers) {
    out += json::dump(country.headJson());
    return;
  }
  appendWithList(
      out, country.headJson(), "servers", *country.servers,
      [](std::string& into, const VpnService& server) { into += json::dump(server.toJson()); });
}

void appendProtocols(std::string& out, const Protocols& group) {
  if (!group.countries) {
    out += json::dump(group.headJson());
    return;
  }
  appendWithList(out, group.headJson(), "countries", *group.countries, &appendCountry);
}

void appendData(std::string& out, const Data& data) {
  const Json head = data.headJson();
  if (!data.services) {
    out += json::dump(head);
    return;
  }
  // "Services" comes first: written, then the rest of the head after it.
  out += "{\"Services\":[";
  for (std::size_t i = 0; i < data.services->size(); ++i) {
    if (i) out += ',';
    appendProtocols(out, (*data.services)[i]);
  }
  out += ']';
  // With a head of {"a":1} the text goes on as ,"a":1} and with {} just as }, which closes the
  // object opened above.
  const std::string rest = json::dump(head);
  if (rest.size() > 2) out += ',';
  out.append(rest, 1);  // without its opening brace
}

}  // namespace

std::string protocolsText(const Protocols& group) {
  std::string out;
  appendProtocols(out, group);
  return out;
}

std::string loginRpText(const LoginRp& dashboard) {
  if (!dashboard.data) return json::dump(dashboard.toJson());
  std::string out = "{\"data\":";
  appendData(out, *dashboard.data);
  if (!dashboard.answerDigest.empty())
    out += ",\"answerDigest\":" + json::dump(Json(dashboard.answerDigest));
  out += '}';
  return out;
}

}  // namespace app

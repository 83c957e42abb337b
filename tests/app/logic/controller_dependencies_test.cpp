// The controllers in app/logic/controllers call one another one way only: no controller reaches
// another that reaches it back. Read from the sources: each controller's files, the controller
// headers they include and the controllers they look up in the Context.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>

#include "tests/support/test_paths.h"

namespace app {
namespace {

namespace fs = std::filesystem;

// The files of each controller, by the start of their names, and its class.
struct Controller {
  const char* name;
  const char* classOf;
  std::vector<const char*> files;
};

const std::vector<Controller>& controllers() {
  static const std::vector<Controller> all = {
      {"account", "AccountController", {"account_controller", "account_devices"}},
      {"connected info", "ConnectedInfoController", {"connected_info_controller"}},
      {"connection", "ConnectionController", {"connection_controller", "connection_stop"}},
      {"emergency", "EmergencyConnectController", {"emergency_connect_controller"}},
      {"fast connect", "FastConnectController", {"fast_connect_controller"}},
      {"log", "LogController", {"log_controller"}},
      {"notification", "NotificationController", {"notification_controller"}},
      {"server selection", "ServerSelectionController", {"server_selection_controller"}},
      {"session", "SessionController", {"session_controller"}},
  };
  return all;
}

std::string readAll(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Which controller a file of the folder belongs to; empty for helpers and the registration,
// which wires the controllers together and belongs to none of them.
std::string ownerOf(const std::string& stem) {
  for (const Controller& c : controllers())
    for (const char* file : c.files)
      if (stem == file) return c.name;
  return "";
}

// The controllers each controller reaches: by including a controller's header or looking a
// controller up by its class.
std::map<std::string, std::set<std::string>> readEdges(std::vector<std::string>* read) {
  std::map<std::string, std::set<std::string>> edges;
  const fs::path folder = test_support::sourcePath("app/logic/controllers");
  const std::regex include(R"re(#include\s+"app/logic/controllers/([a-z_]+)\.h")re");
  const std::regex lookup(R"re(\b(?:get|find)<\s*([A-Za-z]+Controller)\s*>)re");
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string stem = entry.path().stem().string();
    const std::string owner = ownerOf(stem);
    if (owner.empty()) continue;
    read->push_back(entry.path().filename().string());
    const std::string text = readAll(entry.path());
    for (std::sregex_iterator it(text.begin(), text.end(), include), end; it != end; ++it) {
      const std::string other = ownerOf((*it)[1]);
      if (!other.empty() && other != owner) edges[owner].insert(other);
    }
    for (std::sregex_iterator it(text.begin(), text.end(), lookup), end; it != end; ++it)
      for (const Controller& c : controllers())
        if ((*it)[1] == c.classOf && c.name != owner) edges[owner].insert(c.name);
  }
  return edges;
}

TEST(ControllerDependencies, NoTwoControllersCallEachOtherBothWays) {
  std::vector<std::string> read;
  const auto edges = readEdges(&read);
  ASSERT_GE(read.size(), controllers().size()) << "the controllers' sources were not found";
  std::set<std::pair<std::string, std::string>> found;
  for (const auto& [from, targets] : edges)
    for (const std::string& to : targets)
      if (from < to && edges.count(to) && edges.at(to).count(from)) found.insert({from, to});
  for (const auto& pair : found)
    ADD_FAILURE() << pair.first << " and " << pair.second << " call each other both ways";
}

// The reading itself: a known one-way edge is seen, so an empty result is not a pass by
// accident.
TEST(ControllerDependencies, TheReadingSeesTheEdges) {
  std::vector<std::string> read;
  const auto edges = readEdges(&read);
  ASSERT_TRUE(edges.count("session"));
  EXPECT_TRUE(edges.at("session").count("connection"));
  ASSERT_TRUE(edges.count("fast connect"));
  EXPECT_TRUE(edges.at("fast connect").count("connection"));
  ASSERT_TRUE(edges.count("server selection"));
  EXPECT_TRUE(edges.at("server selection").count("account"));
}

}  // namespace
}  // namespace app

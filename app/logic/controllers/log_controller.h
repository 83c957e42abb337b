#pragma once

#include <QObject>
#include <QString>
#include <optional>
#include <string>
#include <vector>

namespace app {

class Context;

// The debug log. Every operation acts only while the debug switch is on, which it never is in
// a release; `onInit` only names the file ("log.txt" beside the preferences file).
class LogController : public QObject {
  Q_OBJECT

 public:
  explicit LogController(Context& ctx);

  void onInit();
  // Appends the text and a line break to the log file.
  void writeToLogFile(const std::string& text);
  // Adds the text to the lines shown by the log screen.
  void addLogLine(const std::string& text);
  void clearList();

  std::vector<std::string> logLines;
  std::string logText;
  std::optional<QString> logFile;
  // The debug switch; tests turn it on.
  bool debug;

 signals:
  void changed();

 private:
  Context& ctx_;
};

}  // namespace app

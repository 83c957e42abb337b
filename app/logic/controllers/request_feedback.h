#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>
#include <string>

#include "app/core/constant/enums.h"

namespace app {

class Feedback;

// The feedback of one request the user waits for: its status becomes LOADING as it starts (with
// the loading mask when the request masks the window), then SUCCESS, or FAILED with the error's
// toast; the mask goes; each step is announced. Copied into the request's callbacks; every step
// does nothing, and answers false, once the owner of the status has gone.
class RequestFeedback {
 public:
  RequestFeedback(QObject* owner, ReqStatus& status, Feedback* feedback,
                  std::function<void()> announce, bool masks = true);

  bool loading() const;
  // `also` runs after the status is set and before the mask goes and the change is announced.
  bool succeeded(const std::function<void()>& also = {}) const;
  // No text shows no toast.
  bool failed(const std::optional<std::string>& text, const std::function<void()>& also = {}) const;

 private:
  QPointer<QObject> owner_;
  ReqStatus* status_;
  Feedback* feedback_;
  std::function<void()> announce_;
  bool masks_;
};

}  // namespace app

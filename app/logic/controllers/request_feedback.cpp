/*
 * Moves one request's status through its steps, testing the owner before each write and announcing
 * last, so listeners see the finished state.
 */
#include "app/logic/controllers/request_feedback.h"

#include "app/logic/ui/ui_services.h"

namespace app {

// The status is kept as a pointer, so it must be a member of the owner or live as long: the owner
// check is all that guards the writes.
RequestFeedback::RequestFeedback(QObject* owner, ReqStatus& status, Feedback* feedback,
                                 std::function<void()> announce, bool masks)
    : owner_(owner),
      status_(&status),
      feedback_(feedback),
      announce_(std::move(announce)),
      masks_(masks) {}

bool RequestFeedback::loading() const {
  if (!owner_) return false;
  *status_ = ReqStatus::LOADING;
  if (masks_ && feedback_) feedback_->showLoading();
  if (announce_) announce_();
  return true;
}

bool RequestFeedback::succeeded(const std::function<void()>& also) const {
  if (!owner_) return false;
  *status_ = ReqStatus::SUCCESS;
  if (also) also();
  if (masks_ && feedback_) feedback_->dismissLoading();
  if (announce_) announce_();
  return true;
}

bool RequestFeedback::failed(const std::optional<std::string>& text,
                             const std::function<void()>& also) const {
  if (!owner_) return false;
  *status_ = ReqStatus::FAILED;
  if (also) also();
  // Shown for unmasked requests too; masks_ governs only the loading mask.
  if (feedback_) feedback_->showError(text);
  if (masks_ && feedback_) feedback_->dismissLoading();
  if (announce_) announce_();
  return true;
}

}  // namespace app

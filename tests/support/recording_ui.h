#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/logic/ui/ui_services.h"

namespace test_support {

// Records what the controllers ask of the user interface, in one ordered list of events
// ("error:<text>", "success:<text>", "loading", "dismissLoading", "confirm:<text>",
// "retrySheet", "notice:<id>", "toNamed:<route>", "offAllNamed:<route>", "back"), so a test
// can check the order across toasts, dialogs and navigation.
struct UiRecord {
  std::vector<std::string> events;
  std::vector<std::string> routes;  // the route stack, bottom first
  bool loadingShown = false;
  // How often the error toasts showing were closed.
  int errorDismissals = 0;
  std::any lastArguments;

  // The confirmation dialogs and retry sheets still open, newest last.
  struct OpenDialog : app::DialogHandle {
    std::string text;
    std::function<void(app::DialogHandle&)> onConfirm;
    bool closed = false;
    void close() override { closed = true; }
    void confirm() { onConfirm(*this); }
  };
  std::vector<std::shared_ptr<OpenDialog>> dialogs;
  std::vector<std::function<void()>> retrySheets;
};

class RecordingFeedback : public app::Feedback {
 public:
  explicit RecordingFeedback(UiRecord& record) : r_(record) {}
  void showError(const std::optional<std::string>& text) override {
    if (text) r_.events.push_back("error:" + *text);
  }
  void showSuccess(const std::string& text) override { r_.events.push_back("success:" + text); }
  void dismissErrors() override { ++r_.errorDismissals; }
  void showLoading() override {
    if (r_.loadingShown) return;
    r_.loadingShown = true;
    r_.events.push_back("loading");
  }
  void dismissLoading() override {
    if (!r_.loadingShown) return;
    r_.loadingShown = false;
    r_.events.push_back("dismissLoading");
  }

 private:
  UiRecord& r_;
};

class RecordingDialogs : public app::Dialogs {
 public:
  explicit RecordingDialogs(UiRecord& record) : r_(record) {}
  // Where confirmation dialogs really open (the kit's dialogs on an overlay host); none records
  // them only.
  app::Dialogs* real = nullptr;
  void showConfirmationDialog(const std::string& text, const std::string& buttonText,
                              std::function<void(app::DialogHandle&)> onConfirm,
                              std::optional<double> size = std::nullopt) override {
    if (real) {
      r_.events.push_back("confirm:" + text);
      real->showConfirmationDialog(text, buttonText, std::move(onConfirm), size);
      return;
    }
    auto dialog = std::make_shared<UiRecord::OpenDialog>();
    dialog->text = text;
    dialog->onConfirm = std::move(onConfirm);
    r_.dialogs.push_back(dialog);
    r_.events.push_back("confirm:" + text);
  }
  void showRetryBottomSheet(std::function<void()> onRetry) override {
    r_.retrySheets.push_back(std::move(onRetry));
    r_.events.push_back("retrySheet");
  }
  void showInAppNotifBottomSheet(const app::InAppNotification& notice) override {
    if (!notice.title && !notice.body) return;
    r_.events.push_back("notice:" + notice.id.value_or(""));
  }

 private:
  UiRecord& r_;
};

class RecordingNavigator : public app::Navigator {
 public:
  explicit RecordingNavigator(UiRecord& record) : r_(record) {}
  void toNamed(const std::string& route, std::any arguments = {}) override {
    r_.routes.push_back(route);
    r_.lastArguments = std::move(arguments);
    r_.events.push_back("toNamed:" + route);
  }
  void offAllNamed(const std::string& route) override {
    r_.routes.assign(1, route);
    r_.events.push_back("offAllNamed:" + route);
  }
  void back() override {
    if (!r_.routes.empty()) r_.routes.pop_back();
    r_.events.push_back("back");
  }
  std::string currentRoute() const override { return r_.routes.empty() ? "" : r_.routes.back(); }

 private:
  UiRecord& r_;
};

}  // namespace test_support

#pragma once

#include <QWidget>
#include <optional>
#include <vector>

#include "app/data/models/dashboard_items.h"

class QLabel;

namespace app {

class Context;
class GlyphPicture;

// The provider choice: one row per provider of the dashboard, the chosen one in full colour,
// and the bolt button that starts the search.
class FastConnectScreen : public QWidget {
 public:
  explicit FastConnectScreen(Context& context, QWidget* parent = nullptr);

  void choose(std::size_t index);
  const std::optional<ISP>& chosen() const { return chosen_; }
  // The bolt button: without a provider the error toast, else the search.
  void onBolt();
  void refresh();

 private:
  Context& context_;
  std::vector<ISP> providers_;
  std::optional<ISP> chosen_;
  std::optional<std::size_t> chosenIndex_;
  struct Row {
    GlyphPicture* picture;
    QLabel* name;
  };
  std::vector<Row> rows_;
  QWidget* bolt_;
};

// A bar of the given height filled up to a share with a green gradient.
class ProgressStrip : public QWidget {
 public:
  explicit ProgressStrip(int height, QWidget* parent = nullptr);
  void setProgress(double progress);
  double progress() const { return progress_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  double progress_ = 0;
};

// The running search: the chosen provider, the progress bar, the stage text and the share.
// Every way of leaving it marks the search cancelled.
class FastConnectScreen2 : public QWidget {
 public:
  explicit FastConnectScreen2(Context& context, QWidget* parent = nullptr);
  ~FastConnectScreen2() override;
  void refresh();

 private:
  void cancel();

  Context& context_;
  GlyphPicture* picture_;
  QLabel* name_;
  ProgressStrip* bar_;
  QLabel* text_;
  QLabel* percent_;
};

}  // namespace app

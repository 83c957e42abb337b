#pragma once

#include <QWidget>
#include <functional>

class QLabel;

namespace app {

class Context;
class FastConnectPlate;

// The wide yellow "connect" button of fast connect. `enabled` changes only its look (dark and
// without glow when false); a tap always calls `onTap`, and the caller decides what it does.
class BoltButton : public QWidget {
  Q_OBJECT
 public:
  static constexpr unsigned kEnabledColor = 0xFFFFC736;
  static constexpr unsigned kDisabledColor = 0xFF8E6B21;

  BoltButton(Context& context, std::function<void()> onTap, bool enabled = true,
             QWidget* parent = nullptr);

  void setOnTap(std::function<void()> onTap);
  void setLooksEnabled(bool enabled);
  bool looksEnabled() const { return enabled_; }
  // The translated label follows the current language.
  void retranslate();
  FastConnectPlate& plate() { return *plate_; }

 private:
  Context& context_;
  bool enabled_ = true;
  FastConnectPlate* plate_ = nullptr;
  QLabel* icon_ = nullptr;
  QLabel* label_ = nullptr;
};

}  // namespace app

#pragma once

#include <QLabel>
#include <QWidget>
#include <optional>
#include <string>

#include "app/view/widgets/card_surface.h"

namespace app {

class Context;
class DisabledSlider;
class LinearGradientText;

// The detail text of one half: `sentence` in the secondary colour with `value` in the text's own
// colour at its "{}" hole (the language's table places it), digits written for the language.
QString textSpanDetail(const std::string& sentence, const std::string& value,
                       const std::string& language, unsigned secondaryArgb);

// One half of the plan panel: a gradient title, the detail text and the credit bar.
class ListTileSlider : public QWidget {
 public:
  ListTileSlider(Context& context, const QString& name, QWidget* parent = nullptr);
  void set(const QString& title, const QString& detailHtml, double progress,
           std::optional<bool> unlimited);
  DisabledSlider* slider() const { return slider_; }
  QLabel* detail() const { return detail_; }
  LinearGradientText* title() const { return title_; }

 private:
  LinearGradientText* title_;
  QLabel* detail_;
  DisabledSlider* slider_;
};

// The card of the active plan's remaining time and traffic; a tap opens the plan card with the
// current and the queued plans. Empty before the first dashboard.
class AccountPlanInformation : public CardSurface {
 public:
  AccountPlanInformation(Context& context, QWidget* parent = nullptr);
  void refresh();

  ListTileSlider* trafficHalf() const { return traffic_; }
  QWidget* popup() const { return popup_; }
  // The popup's content, built from the dashboard of the moment.
  QWidget* buildPlanCard();

 private:
  Context& context_;
  QWidget* row_;
  QWidget* popup_;
  ListTileSlider* time_;
  ListTileSlider* traffic_;
};

}  // namespace app

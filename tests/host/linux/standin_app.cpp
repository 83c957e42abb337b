// A stand-in application library: the entry fills the engine's view with a label naming its
// arguments, and refuses to start when asked to.
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>

#include "messaging/app_entry.h"

extern "C" Q_DECL_EXPORT int orvanta_app_entry(messaging::EngineHost* engine) {
  const auto& args = engine->entrypointArguments();
  if (std::find(args.begin(), args.end(), "--refuse") != args.end()) return 1;
  QString text;
  for (const auto& a : args) text += QString::fromStdString(a) + QLatin1Char(' ');
  auto* layout = new QVBoxLayout(engine->view());
  auto* label = new QLabel(text.trimmed(), engine->view());
  label->setObjectName(QStringLiteral("standinLabel"));
  layout->addWidget(label);
  return 0;
}

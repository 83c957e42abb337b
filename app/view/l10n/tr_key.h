#pragma once

#include <QString>
#include <string>

namespace app {

class Context;

// The text of a key in the current language.
QString trKey(Context& context, const char* key);
QString trKey(Context& context, const std::string& key);

}  // namespace app

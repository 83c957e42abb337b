#include "app/core/context.h"

#include <string>

namespace app {

Context::~Context() {
  for (auto it = creationOrder_.rbegin(); it != creationOrder_.rend(); ++it) objects_.erase(*it);
}

void Context::store(std::type_index type, std::shared_ptr<void> object) {
  if (objects_.count(type))
    throw std::logic_error(std::string("Context: already holds ") + type.name());
  objects_.emplace(type, std::move(object));
  creationOrder_.push_back(type);
}

void Context::beginConstruction(std::type_index type) {
  // A lookup of a type that is still being constructed is a dependency cycle.
  if (!underConstruction_.insert(type).second)
    throw std::logic_error(std::string("Context: cyclic lookup of ") + type.name());
}

void Context::endConstruction(std::type_index type) { underConstruction_.erase(type); }

}  // namespace app

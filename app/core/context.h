#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <typeindex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace app {

// The one home of the application's process-wide objects (stores, controllers, values read
// once). One Context is created per process, and one per test, so every test starts fresh.
//
// Objects are looked up by type and created at their first lookup, from a registered factory
// or, when none is registered, from a constructor taking `Context&` or no argument. Objects are
// destroyed in the reverse order of their creation.
class Context {
 public:
  Context() = default;
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;
  ~Context();

  template <class T>
  void registerFactory(std::function<std::unique_ptr<T>(Context&)> factory) {
    factories_[typeid(T)] = [f = std::move(factory)](Context& c) -> std::shared_ptr<void> {
      return std::shared_ptr<T>(f(c));
    };
  }

  // The same, with a step run once the new object is stored, so that the step (a controller's
  // onInit, say) may look the object itself up.
  template <class T>
  void registerFactory(std::function<std::unique_ptr<T>(Context&)> factory,
                       std::function<void(T&)> afterCreation) {
    registerFactory<T>(std::move(factory));
    afterCreation_[typeid(T)] = [step = std::move(afterCreation)](void* object) {
      step(*static_cast<T*>(object));
    };
  }

  // Places a ready-made object (a test fake, say) under its type.
  template <class T>
  T& put(std::unique_ptr<T> object) {
    T& ref = *object;
    store(typeid(T), std::shared_ptr<T>(std::move(object)));
    return ref;
  }

  template <class T>
  T& get() {
    if (auto* found = find<T>()) return *found;
    beginConstruction(typeid(T));
    std::shared_ptr<void> made;
    try {
      made = make<T>();
    } catch (...) {
      endConstruction(typeid(T));
      throw;
    }
    endConstruction(typeid(T));
    store(typeid(T), made);
    if (auto step = afterCreation_.find(typeid(T)); step != afterCreation_.end())
      step->second(made.get());
    return *static_cast<T*>(made.get());
  }

  template <class T>
  T* find() const {
    auto it = objects_.find(typeid(T));
    return it == objects_.end() ? nullptr : static_cast<T*>(it->second.get());
  }

 private:
  template <class T>
  std::shared_ptr<void> make() {
    if (auto it = factories_.find(typeid(T)); it != factories_.end()) return it->second(*this);
    if constexpr (std::is_constructible_v<T, Context&>) {
      return std::make_shared<T>(*this);
    } else if constexpr (std::is_default_constructible_v<T>) {
      return std::make_shared<T>();
    } else {
      throw std::logic_error("Context: no factory registered for this type");
    }
  }

  void store(std::type_index type, std::shared_ptr<void> object);
  void beginConstruction(std::type_index type);
  void endConstruction(std::type_index type);

  std::unordered_map<std::type_index, std::function<std::shared_ptr<void>(Context&)>> factories_;
  std::unordered_map<std::type_index, std::function<void(void*)>> afterCreation_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> objects_;
  std::vector<std::type_index> creationOrder_;
  std::unordered_set<std::type_index> underConstruction_;
};

}  // namespace app

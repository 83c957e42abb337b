#pragma once

#include <stdexcept>

namespace app {

// A value of another kind than the model expects (a text where an integer belongs, 5.0 for an
// integer field, a list item that is not an object).
class JsonTypeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A value of the right kind whose contents cannot be read (a number text, a colour text, a
// document that is not JSON at all).
class JsonFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace app

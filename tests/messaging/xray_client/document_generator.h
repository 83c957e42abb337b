#pragma once

#include <cstdint>
#include <random>
#include <string>

#include "messaging/xray_client/model_values.h"

namespace messaging::xray_client::test {

// Random documents the model takes, made from its own field tables: each object a random choice
// of its members, each value one its check names as taken (at its bounds where it has some),
// lists of a few items or, where the core reads one text as a list of one, a text alone.
class DocumentGenerator {
 public:
  explicit DocumentGenerator(std::uint64_t seed) : random_(seed) {}

  // A value `check` takes; null when its table names none (a member judged with the whole).
  Json Value(const Check& check, int depth = 0);

  // One outbound of each kind the tables know: a protocol with its settings, and stream
  // settings of a transport, a security and socket options, a mux; `index` makes its tag, and it
  // dials through an earlier outbound now and then (so chains always end).
  Json Outbound(std::size_t index);

  // "outbounds", "routing" and "dns" of a server's whole configuration.
  Json ServerDocument();

  std::size_t Below(std::size_t n) { return n == 0 ? 0 : random_() % n; }
  bool Coin() { return random_() % 2 == 0; }

 private:
  std::mt19937_64 random_;
};

// Whether the check's table names a value it takes.
bool CanMake(const Check& check);

}  // namespace messaging::xray_client::test

#pragma once

#include <cstddef>
#include <limits>

namespace messaging_test {

// Watches what operator new is asked for on the calling thread while it lives, and plays an
// allocator that runs out: a request larger than `largest`, or one that would take the total
// past `budget`, throws std::bad_alloc instead of allocating. Other threads are not watched.
class AllocationMeter {
 public:
  static constexpr size_t kUnlimited = std::numeric_limits<size_t>::max();

  explicit AllocationMeter(size_t budget = kUnlimited, size_t largest = kUnlimited);
  ~AllocationMeter();
  AllocationMeter(const AllocationMeter&) = delete;
  AllocationMeter& operator=(const AllocationMeter&) = delete;

  size_t requested() const { return requested_; }  // bytes granted, in total
  bool refused() const { return refused_; }        // whether a request was turned down

  // operator new's part; true when the request may go ahead.
  static bool Admit(size_t size);

 private:
  size_t budget_;
  size_t largest_;
  size_t requested_ = 0;
  bool refused_ = false;
  AllocationMeter* outer_;
};

}  // namespace messaging_test

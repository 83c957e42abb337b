/*
 * Replaces the program's global operator new and delete so that a test can limit and count what a
 * thread allocates. Each new asks Admit, which consults the innermost meter of the calling thread,
 * and reaches malloc only if the request is granted. Releases go straight to free, so the count is
 * a running total, not the live size.
 */
#include "tests/messaging/allocation_meter.h"

#include <cstdlib>
#include <new>

namespace messaging_test {
namespace {

thread_local AllocationMeter* t_meter = nullptr;

}  // namespace

AllocationMeter::AllocationMeter(size_t budget, size_t largest)
    : budget_(budget), largest_(largest), outer_(t_meter) {
  // Meters nest like a stack: the newest one judges alone and the outer one is not charged, so
  // they must be destroyed in reverse order, on the thread that made them.
  t_meter = this;
}

AllocationMeter::~AllocationMeter() { t_meter = outer_; }

bool AllocationMeter::Admit(size_t size) {
  AllocationMeter* meter = t_meter;
  if (meter == nullptr) return true;
  // Subtracting cannot wrap, since requested_ never passes budget_, whereas adding size could
  // overflow. With budget 100 and 60 granted, a request for 50 exceeds the remaining 40 and leaves
  // the total at 60.
  if (size > meter->largest_ || size > meter->budget_ - meter->requested_) {
    meter->refused_ = true;
    return false;
  }
  meter->requested_ += size;
  return true;
}

}  // namespace messaging_test

// The replaceable global allocation functions of this test program, routed through the meter.
// Every form is replaced, so that allocation and release always pair malloc with free.
namespace {

void* Allocate(std::size_t size) {
  if (!messaging_test::AllocationMeter::Admit(size)) throw std::bad_alloc();
  // malloc(0) may return null, which would look like exhaustion here, so an empty request takes
  // one byte; the meter still counts 0.
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

void* AllocateNoThrow(std::size_t size) noexcept {
  if (!messaging_test::AllocationMeter::Admit(size)) return nullptr;
  return std::malloc(size == 0 ? 1 : size);
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return AllocateNoThrow(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return AllocateNoThrow(size);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

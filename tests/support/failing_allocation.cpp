// The replaced global allocation functions of the failing-allocation hook.
// They take memory from malloc, so the sanitizers still see every block.
#include "support/failing_allocation.h"

#include <cstddef>
#include <cstdlib>
#include <new>

namespace zelto::test_allocation {
namespace {

// Every form of operator new here ends in Allocate, which first asks MayAllocate whether this
// thread's counter lets the request through. The throwing forms turn a null result into
// std::bad_alloc, while the nothrow forms hand it on. The counter is thread-local, so counting on
// one thread leaves the others alone. StartCounting resets it, and its results stay readable after
// StopCounting until the next start.
struct ThreadCounter {
  bool Counting = false;
  bool Failed = false;
  int64_t Count = 0;
  int64_t FailAt = kNeverFail;
};

thread_local ThreadCounter tCounter;

// False when this allocation is the one that must fail.
bool MayAllocate() {
  ThreadCounter& counter = tCounter;
  if (!counter.Counting) return true;
  // The count also moves past the failing number, so a retry succeeds. With FailAt 2, allocations
  // 0 and 1 pass, 2 fails and leaves Count at 3. kNeverFail is -1, which a count rising from 0
  // does not meet.
  if (counter.Count++ != counter.FailAt) return true;
  counter.Failed = true;
  return false;
}

void* Allocate(std::size_t size, std::size_t alignment) {
  if (!MayAllocate()) return nullptr;
  // malloc(0) may return null, which AllocateOrThrow would take for a failure.
  if (size == 0) size = 1;
  // The forms without an alignment pass 0 and end here too.
  if (alignment <= alignof(std::max_align_t)) return std::malloc(size);
  void* block = nullptr;
  // posix_memalign reports failure by its return value, so `block` is used only after a 0.
  return ::posix_memalign(&block, alignment, size) == 0 ? block : nullptr;
}

void* AllocateOrThrow(std::size_t size, std::size_t alignment) {
  void* block = Allocate(size, alignment);
  if (!block) throw std::bad_alloc();
  return block;
}

}  // namespace

void StartCounting(int64_t failAt) {
  tCounter = ThreadCounter{true, false, 0, failAt};
}

int64_t StopCounting() {
  tCounter.Counting = false;
  return tCounter.Count;
}

bool FailureHappened() {
  return tCounter.Failed;
}

}  // namespace zelto::test_allocation

using zelto::test_allocation::AllocateOrThrow;

void* operator new(std::size_t size) {
  return AllocateOrThrow(size, 0);
}
void* operator new[](std::size_t size) {
  return AllocateOrThrow(size, 0);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
  return AllocateOrThrow(size, std::size_t(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return AllocateOrThrow(size, std::size_t(alignment));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return zelto::test_allocation::Allocate(size, 0);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return zelto::test_allocation::Allocate(size, 0);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return zelto::test_allocation::Allocate(size, std::size_t(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return zelto::test_allocation::Allocate(size, std::size_t(alignment));
}

void operator delete(void* block) noexcept {
  // free accepts blocks from both malloc and posix_memalign, so the delete forms need not know
  // which one was used.
  std::free(block);
}
void operator delete[](void* block) noexcept {
  std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
  std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
  std::free(block);
}
void operator delete(void* block, std::align_val_t) noexcept {
  std::free(block);
}
void operator delete[](void* block, std::align_val_t) noexcept {
  std::free(block);
}
void operator delete(void* block, std::size_t, std::align_val_t) noexcept {
  std::free(block);
}
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept {
  std::free(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
  std::free(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
  std::free(block);
}

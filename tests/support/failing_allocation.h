// A test hook that makes one allocation fail on request. Linked into a test
// program, failing_allocation.cpp replaces the global operator new and
// delete: while counting, the calling thread's allocations are numbered
// from 0, and the one with the chosen number fails as an exhausted heap
// would (std::bad_alloc, or a null pointer from the nothrow forms).
#pragma once

#include <cstdint>

namespace zelto::test_allocation {

constexpr int64_t kNeverFail = -1;

// Starts numbering this thread's allocations; the one numbered `failAt`
// fails (kNeverFail: none does).
void StartCounting(int64_t failAt = kNeverFail);

// Stops numbering; how many allocations there were since StartCounting.
int64_t StopCounting();

// Whether the chosen allocation was reached (and so failed).
bool FailureHappened();

// Counts while alive.
class Counting {
 public:
  explicit Counting(int64_t failAt = kNeverFail) { StartCounting(failAt); }
  ~Counting() { StopCounting(); }
  Counting(const Counting&) = delete;
  Counting& operator=(const Counting&) = delete;
};

}  // namespace zelto::test_allocation

// How many threads one conversion may use, and a helper that runs a piece of
// work on each of them. Threads help where there are cores and cost nothing
// where there are none: the count is the cores this process may run on
// (taskset and cgroups included). ZELTO_THREADS=N in the environment sets
// it; ZELTO_THREADS=1 keeps every step on the calling thread, so the files
// of both ways can be compared byte for byte.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace zelto {

// At least 1.
size_t ConversionThreads();

// Calls work(0) .. work(count - 1), each on a thread of its own (the last
// on the calling thread), and returns once all have returned. Where no
// thread can be started the pieces run in turn on the calling thread; the
// pieces must not depend on running side by side.
void RunPieces(size_t count, const std::function<void(size_t piece)>& work);

// Writes a zero byte into every page of `bytes` bytes of freshly allocated
// storage, in pieces side by side when there are many pages. The kernel
// clears a page when it is first touched, and for a buffer of many
// megabytes that clearing costs more than filling it: done here, it is
// shared among the cores instead of falling to the one thread that
// initialises the buffer.
void TouchPages(void* storage, size_t bytes);

// Threads started once for a step made of several rounds of pieces, so a
// round costs a wake-up rather than starting threads (which takes about a
// millisecond for a dozen of them). Run hands out the pieces of one round to
// the crew and the calling thread, each piece to whichever is free first, and
// returns once all have returned. Where fewer threads could be started the
// others do more pieces; with none the calling thread does them all. The
// pieces must not depend on running side by side, nor throw.
class Crew {
 public:
  // Up to `threads` - 1 threads besides the calling one.
  explicit Crew(size_t threads);
  ~Crew();
  Crew(const Crew&) = delete;
  Crew& operator=(const Crew&) = delete;

  void Run(size_t pieces, const std::function<void(size_t piece)>& work);

  // As Run, with `first` done on the calling thread before it takes pieces
  // (it must not throw either).
  void RunBeside(const std::function<void()>& first, size_t pieces,
                 const std::function<void(size_t piece)>& work);

  // The threads that take pieces, the calling one included.
  size_t Size() const { return threads_.size() + 1; }

 private:
  void Serve(size_t round);
  void DoPieces();

  std::mutex mutex_;
  std::condition_variable wake_, done_;
  const std::function<void(size_t)>* work_ = nullptr;
  size_t pieces_ = 0;
  std::atomic<size_t> nextPiece_{0};
  size_t round_ = 0;  // incremented by each Run
  size_t busy_ = 0;   // crew threads still in the current round
  bool stop_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace zelto

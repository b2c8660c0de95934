// How many threads one conversion may use, and the one mechanism that runs
// pieces of work on them: a crew of threads started once, which hands out
// the pieces of each round. Threads help where there are cores and cost
// nothing where there are none: the count is the cores this process may run
// on (taskset and cgroups included). ZELTO_THREADS=N in the environment sets
// it; ZELTO_THREADS=1 keeps every step on the calling thread, so the files
// of both ways can be compared byte for byte.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace zelto {

// At least 1.
size_t ConversionThreads();

// Threads started once for a step made of several rounds of pieces, so a
// round costs a wake-up rather than starting threads (which takes about a
// millisecond for a dozen of them). Where fewer threads could be started
// the others do more pieces; with none the calling thread does them all.
// A piece that throws (std::bad_alloc where memory runs out) ends only
// itself: the round runs to its end, every thread is back, and then the
// first exception thrown is thrown again on the calling thread. Pieces that
// wait for one another must catch their own, so that none waits for a piece
// that has given up.
class Crew {
 public:
  // Up to `threads` - 1 threads besides the calling one.
  explicit Crew(size_t threads);
  ~Crew();
  Crew(const Crew&) = delete;
  Crew& operator=(const Crew&) = delete;

  // Hands out the pieces of one round to the crew and the calling thread,
  // each piece to whichever is free first, and returns once all have
  // returned. The pieces must not depend on running side by side.
  void Run(size_t pieces, const std::function<void(size_t piece)>& work);

  // As Run, with `first` done on the calling thread before it takes pieces
  // (it must not throw either).
  void RunBeside(const std::function<void()>& first, size_t pieces,
                 const std::function<void(size_t piece)>& work);

  // One round in which piece p runs on crew thread p, and the pieces past
  // the crew's threads, the last always among them, run in turn on the
  // calling thread: pieces that wait for one another can tell where they
  // run. Returns once all have returned.
  void RunEach(size_t pieces, const std::function<void(size_t piece)>& work);

  // The threads that take pieces, the calling one included.
  size_t Size() const { return threads_.size() + 1; }

 private:
  void Serve(size_t index);
  void DoPieces();
  void StartRound(const std::function<void(size_t)>& work, size_t pieces, size_t eachPieces);
  void AwaitRound();
  // Runs one piece, keeping what it throws for the end of the round.
  void RunPiece(const std::function<void(size_t)>& work, size_t piece);
  void RethrowFailure();

  std::mutex mutex_;
  std::condition_variable wake_, done_;
  const std::function<void(size_t)>* work_ = nullptr;
  size_t pieces_ = 0;
  // RunEach: the pieces that go one to a crew thread; 0 in a shared round.
  size_t eachPieces_ = 0;
  std::atomic<size_t> nextPiece_{0};
  size_t round_ = 0;  // incremented by each round
  size_t busy_ = 0;   // crew threads still in the current round
  bool stop_ = false;
  std::exception_ptr failure_;  // the first exception a piece of the round threw
  std::vector<std::thread> threads_;
};

// Calls work(0) .. work(count - 1), each on a thread of its own (the last
// on the calling thread), on a crew started for this one round (RunEach),
// and returns once all have returned. Where no thread can be started the
// pieces run in turn on the calling thread.
void RunPieces(size_t count, const std::function<void(size_t piece)>& work);

// Writes a zero byte into every page of `bytes` bytes of freshly allocated
// storage, in pieces side by side when there are many pages. The kernel
// clears a page when it is first touched, and for a buffer of many
// megabytes that clearing costs more than filling it: done here, it is
// shared among the cores instead of falling to the one thread that
// initialises the buffer.
void TouchPages(void* storage, size_t bytes);

}  // namespace zelto

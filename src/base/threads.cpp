// The conversion's thread count and its pieces of work.
#include "base/threads.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <thread>
#include <vector>

namespace zelto {

size_t ConversionThreads() {
  if (const char* wanted = std::getenv("ZELTO_THREADS")) {
    char* end = nullptr;
    const long count = std::strtol(wanted, &end, 10);
    if (end != wanted && *end == '\0' && count >= 1) return size_t(count < 256 ? count : 256);
  }
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
    return size_t(CPU_COUNT(&set));
  const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? size_t(online) : 1;
}

void RunPieces(size_t count, const std::function<void(size_t piece)>& work) {
  if (count == 0) return;
  if (count == 1) return work(0);
  Crew crew(count);
  crew.RunEach(count, work);
}

void TouchPages(void* storage, size_t bytes) {
  constexpr size_t kPage = 4096, kBytesPerThread = size_t{8} << 20;
  const size_t pieces = std::max<size_t>(1, std::min(ConversionThreads(), bytes / kBytesPerThread));
  if (pieces < 2) return;  // one thread touches them as it fills them
  volatile char* bytesOf = static_cast<char*>(storage);
  RunPieces(pieces, [&](size_t piece) {
    const size_t end = bytes * (piece + 1) / pieces;
    for (size_t at = bytes * piece / pieces; at < end; at += kPage) bytesOf[at] = 0;
  });
}

Crew::Crew(size_t threads) {
  try {
    threads_.reserve(threads > 0 ? threads - 1 : 0);
    for (size_t t = 1; t < threads; ++t)
      threads_.emplace_back([this, index = t - 1] { Serve(index); });
  } catch (...) {
    // No further thread (or no memory for one): the crew is smaller.
  }
}

Crew::~Crew() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void Crew::RunPiece(const std::function<void(size_t)>& work, size_t piece) {
  try {
    work(piece);
  } catch (...) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!failure_) failure_ = std::current_exception();
  }
}

void Crew::RethrowFailure() {
  std::exception_ptr failure;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    failure.swap(failure_);
  }
  if (failure) std::rethrow_exception(failure);
}

void Crew::DoPieces() {
  for (size_t piece = nextPiece_++; piece < pieces_; piece = nextPiece_++) RunPiece(*work_, piece);
}

void Crew::Serve(size_t index) {
  for (size_t round = 0;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [&] { return stop_ || round_ != round; });
      if (stop_) return;
      round = round_;
    }
    if (eachPieces_ == 0)
      DoPieces();
    else if (index < eachPieces_)
      RunPiece(*work_, index);
    std::lock_guard<std::mutex> lock(mutex_);
    if (--busy_ == 0) done_.notify_one();
  }
}

void Crew::StartRound(const std::function<void(size_t)>& work, size_t pieces, size_t eachPieces) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    work_ = &work;
    pieces_ = pieces;
    eachPieces_ = eachPieces;
    nextPiece_ = 0;
    busy_ = threads_.size();
    ++round_;
  }
  wake_.notify_all();
}

void Crew::AwaitRound() {
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [&] { return busy_ == 0; });
}

void Crew::Run(size_t pieces, const std::function<void(size_t piece)>& work) {
  RunBeside([] {}, pieces, work);
}

void Crew::RunBeside(const std::function<void()>& first, size_t pieces,
                     const std::function<void(size_t piece)>& work) {
  if (threads_.empty() || pieces <= 1) {
    RunPiece([&](size_t) { first(); }, 0);
    for (size_t piece = 0; piece < pieces; ++piece) RunPiece(work, piece);
    return RethrowFailure();
  }
  StartRound(work, pieces, 0);
  RunPiece([&](size_t) { first(); }, 0);
  DoPieces();
  AwaitRound();
  RethrowFailure();
}

void Crew::RunEach(size_t pieces, const std::function<void(size_t piece)>& work) {
  const size_t onCrew = pieces == 0 ? 0 : std::min(threads_.size(), pieces - 1);
  if (onCrew > 0) StartRound(work, pieces, onCrew);
  for (size_t piece = onCrew; piece < pieces; ++piece) RunPiece(work, piece);
  if (onCrew > 0) AwaitRound();
  RethrowFailure();
}

}  // namespace zelto

// The conversion's thread count and its pieces of work.
#include "model/threads.h"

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
  std::vector<std::thread> threads;
  size_t started = 0;
  try {
    threads.reserve(count - 1);
    for (; started + 1 < count; ++started) threads.emplace_back(work, started);
  } catch (...) {
    // No further thread (or no memory for one): the rest run here.
  }
  for (size_t piece = started; piece < count; ++piece) work(piece);
  for (std::thread& thread : threads) thread.join();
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
    for (size_t t = 1; t < threads; ++t) threads_.emplace_back([this] { Serve(0); });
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

void Crew::DoPieces() {
  for (size_t piece = nextPiece_++; piece < pieces_; piece = nextPiece_++) (*work_)(piece);
}

void Crew::Serve(size_t round) {
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [&] { return stop_ || round_ != round; });
      if (stop_) return;
      round = round_;
    }
    DoPieces();
    std::lock_guard<std::mutex> lock(mutex_);
    if (--busy_ == 0) done_.notify_one();
  }
}

void Crew::Run(size_t pieces, const std::function<void(size_t piece)>& work) {
  RunBeside([] {}, pieces, work);
}

void Crew::RunBeside(const std::function<void()>& first, size_t pieces,
                     const std::function<void(size_t piece)>& work) {
  if (threads_.empty() || pieces <= 1) {
    first();
    for (size_t piece = 0; piece < pieces; ++piece) work(piece);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    work_ = &work;
    pieces_ = pieces;
    nextPiece_ = 0;
    busy_ = threads_.size();
    ++round_;
  }
  wake_.notify_all();
  first();
  DoPieces();
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [&] { return busy_ == 0; });
}

}  // namespace zelto

// The export's writing thread.
#include "base/block_writer.h"

#include <cerrno>

#include "base/threads.h"

namespace zelto {

bool ThreadsAllowed() {
  return ConversionThreads() > 1;
}

BlockWriter::BlockWriter(std::FILE* file) : file_(file) {
  if (!ThreadsAllowed()) return;
  try {
    thread_ = std::thread(&BlockWriter::Run, this);
  } catch (...) {  // no thread (std::system_error) or no memory for it
    // Written in turn on the caller's thread.
  }
}

BlockWriter::~BlockWriter() {
  Finish();
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

// Called with the block owned by the caller of Write alone.
void BlockWriter::Write(const std::vector<char>& block, size_t used) {
  if (failed_ || used == 0) return;
  errno = 0;
  if (!file_ || std::fwrite(block.data(), 1, used, file_) != used) {
    failed_ = true;
    error_ = errno ? errno : EIO;
  }
}

void BlockWriter::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return busy_ || stopping_; });
    if (!busy_) return;
    lock.unlock();
    // Only this thread touches pending_ while busy_ is set.
    Write(pending_, pendingBytes_);
    lock.lock();
    busy_ = false;
    changed_.notify_all();
  }
}

void BlockWriter::HandOver(std::vector<char>& block, size_t used) {
  if (!thread_.joinable()) {
    Write(block, used);
    return;
  }
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return !busy_; });
  // The block written last becomes the spare; the caller gets it back.
  std::swap(pending_, block);
  pendingBytes_ = used;
  if (block.size() < pending_.size()) block.resize(pending_.size());
  busy_ = true;
  lock.unlock();
  changed_.notify_all();
}

bool BlockWriter::Finish() {
  if (thread_.joinable()) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !busy_; });
  }
  return !failed_;
}

}  // namespace zelto

// Full blocks of an export's bytes written to its stream on a thread of
// their own, while the writer fills the next block: the formatting of the
// scene and the kernel's copy of the bytes into the page cache run side by
// side. The blocks reach the stream whole and in the order they were handed
// over, so the file is the same as when every block is written in turn on
// the caller's thread, which is what happens when no thread can be started
// or the conversion has one thread (base/threads.h).
#pragma once

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

namespace zelto {

// True unless the conversion has one thread (one core, or ZELTO_THREADS=1).
bool ThreadsAllowed();

class BlockWriter {
 public:
  explicit BlockWriter(std::FILE* file);
  ~BlockWriter();  // waits for the blocks handed over
  BlockWriter(const BlockWriter&) = delete;
  BlockWriter& operator=(const BlockWriter&) = delete;

  // Takes the first `used` bytes of `block` to be written and gives back a
  // block to fill next, of at least the same size.
  void HandOver(std::vector<char>& block, size_t used);

  // Waits until every block handed over is written. False, with the errno
  // in Error(), once any write failed; blocks after a failure are dropped.
  bool Finish();
  int Error() const { return error_; }

 private:
  void Write(const std::vector<char>& block, size_t used);
  void Run();

  std::FILE* file_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<char> pending_;  // the block being written
  size_t pendingBytes_ = 0;
  bool busy_ = false;  // a block is pending or being written
  bool stopping_ = false;
  bool failed_ = false;
  int error_ = 0;
  std::thread thread_;  // not joinable when blocks are written in turn
};

}  // namespace zelto

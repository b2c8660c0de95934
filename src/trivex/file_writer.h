// Trivex internals: the thread that hands the open file's full blocks to
// write(2). While one block is being written the next one fills, so the
// caller's placement of vertices and the kernel's copy of the bytes into the
// page cache run side by side. The library's calls stay on the caller's
// thread; only the write(2) calls move. Blocks reach the file in the order
// they were handed over.
#ifndef TRIVEX_FILE_WRITER_H
#define TRIVEX_FILE_WRITER_H

#include <pthread.h>

#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace trivex {

class FileWriter {
 public:
  // Null when the thread or its block cannot be had: the caller then writes
  // on its own thread.
  static FileWriter* start(int fd, size_t blockBytes);

  // Takes `block` (`used` bytes of it) to be written, once the block before
  // it is written, and returns the spare block for the caller to fill next.
  // False once any write failed.
  bool handOver(unsigned char*& block, size_t used);

  // Waits for the last block, ends the thread and frees the spare block.
  // False when any write failed, with that write's errno in `error`.
  static bool finish(FileWriter* writer, int& error);

 private:
  FileWriter(int fd, unsigned char* spare) : fd_(fd), spare_(spare) {}
  void run();
  static void* thread(void* writer);

  const int fd_;
  std::mutex mutex_;
  std::condition_variable changed_;
  unsigned char* spare_;              // the block the caller fills next
  unsigned char* pending_ = nullptr;  // the block being written
  size_t pendingBytes_ = 0;
  bool stopping_ = false;
  bool failed_ = false;
  int error_ = 0;  // the errno of the failed write
  // A plain POSIX thread: std::thread's template classes would be exported
  // from the library beside its C interface.
  pthread_t thread_{};
};

}  // namespace trivex

#endif  // TRIVEX_FILE_WRITER_H

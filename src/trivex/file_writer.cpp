// The open file's writing thread.
#include "file_writer.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <new>

namespace trivex {
namespace {

bool writeAll(int fd, const unsigned char* data, size_t left) {
  while (left > 0) {
    const ssize_t done = ::write(fd, data, left);
    if (done < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += done;
    left -= static_cast<size_t>(done);
  }
  return true;
}

}  // namespace

FileWriter* FileWriter::start(int fd, size_t blockBytes) {
  auto* spare = static_cast<unsigned char*>(std::malloc(blockBytes));
  if (spare == nullptr) return nullptr;
  auto* writer = new (std::nothrow) FileWriter(fd, spare);
  if (writer == nullptr) {
    std::free(spare);
    return nullptr;
  }
  if (::pthread_create(&writer->thread_, nullptr, &FileWriter::thread, writer) != 0) {
    std::free(spare);
    delete writer;
    return nullptr;
  }
  return writer;
}

void* FileWriter::thread(void* writer) {
  static_cast<FileWriter*>(writer)->run();
  return nullptr;
}

void FileWriter::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return pending_ != nullptr || stopping_; });
    if (pending_ == nullptr) return;
    unsigned char* block = pending_;
    const size_t bytes = pendingBytes_;
    const bool skip = failed_;
    lock.unlock();
    const bool written = skip || writeAll(fd_, block, bytes);
    const int error = written ? 0 : errno;
    lock.lock();
    if (!written) {
      failed_ = true;
      error_ = error;
    }
    // The written block is the caller's next spare.
    spare_ = block;
    pending_ = nullptr;
    changed_.notify_all();
  }
}

bool FileWriter::handOver(unsigned char*& block, size_t used) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return pending_ == nullptr; });
  unsigned char* next = spare_;
  spare_ = nullptr;
  pending_ = block;
  pendingBytes_ = used;
  block = next;
  changed_.notify_all();
  return !failed_;
}

bool FileWriter::finish(FileWriter* writer, int& error) {
  bool ok = true;
  {
    std::unique_lock lock(writer->mutex_);
    writer->changed_.wait(lock, [writer] { return writer->pending_ == nullptr; });
    writer->stopping_ = true;
    ok = !writer->failed_;
    error = writer->error_;
    writer->changed_.notify_all();
  }
  ::pthread_join(writer->thread_, nullptr);
  std::free(writer->spare_);
  delete writer;
  return ok;
}

}  // namespace trivex

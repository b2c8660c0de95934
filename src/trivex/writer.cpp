// Trivex core: the process-wide state, the output file and its sink, and
// the exports that drive the two-pass scheme (open, close, size, version).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "chunk_writer.h"

namespace trivex {
namespace {

// Zero-initialised at load: no file open, counter 0, no table.
constinit LibraryState g_state{};

void writeAll(Sink& out) {
  const unsigned char* data = out.buffer;
  size_t left = out.used;
  while (left > 0) {
    const ssize_t done = ::write(out.fd, data, left);
    if (done < 0) {
      if (errno == EINTR) continue;
      out.failed = true;
      out.error = errno;
      return;
    }
    data += done;
    left -= static_cast<size_t>(done);
  }
}

// Finishes the open file; false when any of its bytes did not reach it,
// with the errno of the first write that failed in `error` (0 when the
// failure was no write's).
bool closeOutput(int& error) {
  LibraryState& s = g_state;
  flush(s.out);
  int writerError = 0;
  if (s.writer != nullptr && !FileWriter::finish(s.writer, writerError)) {
    s.out.failed = true;
    if (s.out.error == 0) s.out.error = writerError;
  }
  s.writer = nullptr;
  if (::close(s.out.fd) != 0) {
    s.out.failed = true;
    if (s.out.error == 0) s.out.error = errno;
  }
  const bool written = !s.out.failed;
  error = s.out.error;
  std::free(s.out.buffer);
  s.out = Sink{nullptr, 0, 0, -1, false, 0};
  s.outputPath[0] = '\0';
  return written;
}

// What every pass starts without: a background, a header, an object.
void startPass() {
  g_state.solidBackgroundWritten = false;
  g_state.bitmapBackgroundWritten = false;
  g_state.headerWritten = false;
  g_state.objectsBegun = false;
}

void startSizingPass() {
  // The program never opens a new pass over a file in progress; if a caller
  // does, the old file is finished rather than left open for good.
  int error = 0;
  if (fileOpen()) closeOutput(error);
  g_state.sizeCounter = 0;
  clearDefinitions();
  startPass();
}

// The most the finished file can hold: the objects, the material
// definitions, the header chunks and every chunk the current table could
// have copied.
uint64_t largestFileSize() {
  const uint64_t copied = copiedBytes(g_state.table, MaterialTable::kCapacity);
  return g_state.sizeCounter + g_state.definitions.bytes + kHeaderOverhead + copied;
}

uint16_t openForWriting(const char* path) {
  LibraryState& s = g_state;
  if (s.sizeCounter == 0) return TRIVEX_OPEN_NOTHING_COUNTED;
  if (fileOpen()) return TRIVEX_OPEN_ALREADY_OPEN;
  if (largestFileSize() > kLargestLength) return TRIVEX_OPEN_TOO_LARGE;
  const size_t length = strnlen(path, TRIVEX_MAX_PATH + 1);
  if (length == 0 || length > TRIVEX_MAX_PATH) return TRIVEX_OPEN_CANNOT_CREATE;

  auto* buffer = static_cast<unsigned char*>(std::malloc(kOutputBufferBytes));
  if (buffer == nullptr) return TRIVEX_OPEN_CANNOT_CREATE;
  // Truncating only a file that has bytes: on ext4 truncating even an empty
  // file makes its close wait for the whole file to be flushed.
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
  struct stat status;
  if (fd < 0 || ::fstat(fd, &status) != 0 || (status.st_size > 0 && ::ftruncate(fd, 0) != 0)) {
    if (fd >= 0) ::close(fd);
    std::free(buffer);
    return TRIVEX_OPEN_CANNOT_CREATE;
  }
  // The final size is known from the sizing pass. Reserving it up front spares
  // the file system a block reservation for every page written; the size
  // itself grows only as the bytes arrive. Where this is not supported it is
  // simply not done.
  (void)::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(largestFileSize()));
  s.out = Sink{buffer, kOutputBufferBytes, 0, fd, false, 0};
  // ZELTO_THREADS=1 keeps every write on the caller's thread, for comparing
  // the files of both ways.
  const char* threads = std::getenv("ZELTO_THREADS");
  const bool oneThread = threads != nullptr && std::strcmp(threads, "1") == 0;
  s.writer = oneThread ? nullptr : FileWriter::start(fd, kOutputBufferBytes);
  std::memcpy(s.outputPath, path, length + 1);
  s.definitions.repeated = 0;
  startPass();
  return TRIVEX_OPEN_OK;
}

}  // namespace

LibraryState& state() {
  return g_state;
}

void flush(Sink& out) {
  if (out.fd < 0) {
    out.failed = true;  // a memory sink was given too little room
  } else if (!out.failed) {
    LibraryState& s = g_state;
    if (&out == &s.out && s.writer != nullptr) {
      if (!s.writer->handOver(out.buffer, out.used)) out.failed = true;
    } else {
      writeAll(out);
    }
  }
  out.used = 0;
}

}  // namespace trivex

using namespace trivex;

extern "C" {

TRIVEX_API uint16_t OPEN3DSFILE(const char* path) {
  if (path == nullptr) {
    startSizingPass();
    return TRIVEX_OPEN_OK;
  }
  return openForWriting(path);
}

TRIVEX_API uint16_t CLOSE3DSFILE(void) {
  if (!fileOpen()) return 1;
  int error = 0;
  const bool written = closeOutput(error);
  state().sizeCounter = 0;
  clearDefinitions();
  if (!written) errno = error;
  return written ? 1 : 0;
}

TRIVEX_API uint32_t READMESHSIZE(void) {
  const uint64_t counter = state().sizeCounter;
  return counter > kLargestLength ? static_cast<uint32_t>(kLargestLength)
                                  : static_cast<uint32_t>(counter);
}

TRIVEX_API uint32_t GETVERSIONNUMBER(void) {
  return TRIVEX_VERSION;
}

}  // extern "C"

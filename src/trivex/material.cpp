// Trivex material library: captures the first material entry and the first
// viewport layout of an existing .3DS file for copying into written files,
// and reads raw byte ranges of any file.
//
// Source files are untrusted: every chunk must lie inside its parent and
// inside the file, so no block is larger than the file and a damaged file
// ends the walk instead of being misread. Only the two enclosing chunks, the
// main chunk and the editor data, may claim to run past the end of the file
// (a file cut short, or a writer that never went back to fill in the
// length): they then end where the file ends, so that the chunks wholly
// inside the file are still found.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <new>

#include "chunk_writer.h"

namespace trivex {
namespace {

struct Chunk {
  uint16_t id;
  uint32_t length;
  uint64_t start;
  uint64_t end;
};

// What the walk has captured so far; each kind is taken only once.
struct Capture {
  MaterialTable* table;
  uint64_t fileSize;
  bool material;
  bool layout;
};

enum class Rule { kMainChunk, kEditorData };

uint16_t littleU16(const unsigned char* at) {
  return static_cast<uint16_t>(at[0] | at[1] << 8);
}

uint32_t littleU32(const unsigned char* at) {
  return littleU16(at) | static_cast<uint32_t>(littleU16(at + 2)) << 16;
}

// Reads up to `count` bytes at `offset`; the number read, short at the end
// of the file or on an error.
size_t readAt(int fd, void* into, size_t count, uint64_t offset) {
  auto* to = static_cast<unsigned char*>(into);
  size_t done = 0;
  while (done < count) {
    const ssize_t got = ::pread(fd, to + done, count - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  return done;
}

// Reads the chunk header at `at`; false when the header would not fit
// before `limit` or the length is too small to be a chunk.
bool readHeader(int fd, uint64_t at, uint64_t limit, Chunk& chunk) {
  unsigned char header[kChunkHeaderBytes];
  if (at + kChunkHeaderBytes > limit) return false;
  if (readAt(fd, header, sizeof header, at) != sizeof header) return false;
  chunk.id = littleU16(header);
  chunk.length = littleU32(header + 2);
  chunk.start = at;
  chunk.end = at + chunk.length;
  return chunk.length >= kChunkHeaderBytes;
}

// Reads the chunk at `at`; false unless it lies wholly before `limit`.
bool readChunk(int fd, uint64_t at, uint64_t limit, Chunk& chunk) {
  return readHeader(fd, at, limit, chunk) && chunk.end <= limit;
}

// Reads an enclosing chunk of kind `id` at `at`: as readChunk, except that
// where `limit` is the end of the file, a chunk running past it ends there.
bool readEnclosing(int fd, uint64_t at, uint64_t limit, uint64_t fileSize, uint16_t id,
                   Chunk& chunk) {
  if (!readHeader(fd, at, limit, chunk) || chunk.id != id) return false;
  if (chunk.end > limit) {
    if (limit != fileSize) return false;
    chunk.end = fileSize;
  }
  return true;
}

// The name a captured material entry gives itself: the first name chunk
// among its children, cut at its zero byte or at its end; empty without one.
Name materialName(const unsigned char* block, uint32_t length) {
  Name name{};
  uint64_t at = kChunkHeaderBytes;
  while (at + kChunkHeaderBytes <= length) {
    const uint16_t id = littleU16(block + at);
    const uint32_t child = littleU32(block + at + 2);
    if (child < kChunkHeaderBytes || at + child > length) break;
    if (id == kMaterialName) {
      setName(name, reinterpret_cast<const char*>(block + at + kChunkHeaderBytes),
              child - kChunkHeaderBytes);
      break;
    }
    at += child;
  }
  return name;
}

// Copies the whole chunk into a block of its own; false when it could not be
// had in full, so that a later chunk of the same kind still gets its chance.
bool capture(int fd, const Chunk& chunk, MaterialTable& table) {
  auto* block = static_cast<unsigned char*>(std::malloc(chunk.length));
  if (block == nullptr) return false;
  storeU16(block, chunk.id);
  storeU32(block + 2, chunk.length);
  const size_t body = chunk.length - kChunkHeaderBytes;
  if (readAt(fd, block + kChunkHeaderBytes, body, chunk.start + kChunkHeaderBytes) != body) {
    std::free(block);
    return false;
  }
  if (table.count < MaterialTable::kCapacity) {
    const Name material = chunk.id == kMaterialEntry ? materialName(block, chunk.length) : Name{};
    table.entries[table.count++] = MaterialTable::Entry{block, chunk.length, material};
  } else {
    std::free(block);
  }
  return true;
}

void walkChildren(int fd, const Chunk& parent, Rule rule, Capture& found) {
  uint64_t at = parent.start + kChunkHeaderBytes;
  Chunk child;
  while (at < parent.end) {
    if (rule == Rule::kMainChunk &&
        readEnclosing(fd, at, parent.end, found.fileSize, kEditorData, child)) {
      walkChildren(fd, child, Rule::kEditorData, found);
    } else if (!readChunk(fd, at, parent.end, child)) {
      return;
    } else if (rule == Rule::kMainChunk) {
      // Other children of the main chunk hold nothing to capture.
    } else if (child.id == kMaterialEntry && !found.material) {
      found.material = capture(fd, child, *found.table);
    } else if (child.id == kViewportLayout && !found.layout) {
      found.layout = capture(fd, child, *found.table);
    }
    at = child.end;
  }
}

// Opens a regular file for reading without ever blocking on a FIFO or a
// device; -1 when that is not possible. `size` gets the file's length.
int openSource(const char* path, uint64_t& size) {
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return -1;
  struct stat info;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return -1;
  }
  size = static_cast<uint64_t>(info.st_size);
  return fd;
}

void captureFrom(int fd, uint64_t size, MaterialTable& table) {
  Chunk main;
  if (!readEnclosing(fd, 0, size, size, kMain, main)) return;
  Capture found{&table, size, false, false};
  walkChildren(fd, main, Rule::kMainChunk, found);
}

void freeTable(MaterialTable* table) {
  if (table == nullptr) return;
  for (MaterialTable::Entry& entry : table->entries) std::free(entry.chunk);
  delete table;
}

// Handles are addresses in this block, one byte per generation, so a handle
// repeats only after kHandles loads; the block is never read or written, and
// its pages are never touched.
constexpr uint32_t kHandles = uint32_t{1} << 20;
unsigned char g_tableHandles[kHandles];

MaterialTable* handleOf(uint32_t generation) {
  return reinterpret_cast<MaterialTable*>(g_tableHandles + generation % kHandles);
}

// Nothing else frees the latest table; without this a library that is
// unloaded would leave it behind.
__attribute__((destructor)) void releaseAtUnload() {
  CLOSE3DSFILE();
  clearDefinitions();
  releaseTable();
}

}  // namespace

void releaseTable() {
  freeTable(state().table);
  state().table = nullptr;
  state().tableHandle = nullptr;
}

const MaterialTable* resolveTable(const MaterialTable* handle) {
  return handle != nullptr && handle == state().tableHandle ? state().table : nullptr;
}

}  // namespace trivex

using namespace trivex;

extern "C" {

TRIVEX_API MaterialTable* LOADMATERIAL(const char* path, int32_t* count) {
  int32_t ignored = 0;
  int32_t& result = count != nullptr ? *count : ignored;
  // The program keeps only the latest table, and a failed load replaces it
  // by null, so the earlier one is never used again.
  releaseTable();
  auto* table = new (std::nothrow) MaterialTable{};
  if (table == nullptr) {
    result = -1;
    return nullptr;
  }
  result = -2;
  uint64_t size = 0;
  const int fd = path != nullptr ? openSource(path, size) : -1;
  if (fd < 0) {
    freeTable(table);
    return nullptr;
  }
  captureFrom(fd, size, *table);
  ::close(fd);
  LibraryState& s = state();
  s.table = table;
  s.tableHandle = handleOf(++s.tableGeneration);
  result = table->count;
  return s.tableHandle;
}

TRIVEX_API uint16_t LOADBYTE(const char* path, int32_t offset, uint32_t count, void* destination) {
  const size_t wanted = count & 0xFFFFu;
  if (path == nullptr || (destination == nullptr && wanted > 0)) return 0;
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return 0;
  // A negative offset cannot be sought to; the buffer is then left as it
  // was rather than filled from some other place in the file.
  if (offset >= 0) readAt(fd, destination, wanted, static_cast<uint64_t>(offset));
  ::close(fd);
  return 1;
}

}  // extern "C"

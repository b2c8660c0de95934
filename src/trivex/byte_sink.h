// Trivex internals: the byte sink every chunk is written through, and the
// primitive writers on it. A sink is a block of room that fills front to
// back; the open file's sink hands its bytes to write(2) whenever it fills,
// a memory sink holds one chunk whose bytes are kept and copied later (the
// face-chunk cache). Each chunk family has one writer, used with either.
#ifndef TRIVEX_BYTE_SINK_H
#define TRIVEX_BYTE_SINK_H

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace trivex {

// Longest name the file holds, without its zero byte.
inline constexpr size_t kMaxNameChars = 80;
inline constexpr uint32_t kChunkHeaderBytes = 6;
// The most that a single reserve asks for: a name and its zero byte.
inline constexpr size_t kLargestReserve = kMaxNameChars + 1;

struct Sink {
  unsigned char* buffer;
  size_t size;  // bytes of room in `buffer`, at least kLargestReserve
  size_t used;
  int fd;  // the file that takes the bytes when the room is full; -1 for memory
  // Set by the first failing write, or when a memory sink runs out of room:
  // from then on no byte is kept, and the owner reports the failure.
  bool failed;
  int error;  // the errno of the first failing write; 0 when no write failed
};

// A sink over memory the caller owns.
inline Sink memorySink(unsigned char* buffer, size_t size) {
  return Sink{buffer, size, 0, -1, false, 0};
}

// Makes the whole room free again: a file sink first hands its bytes to the
// file (unless it failed before), a memory sink can only fail.
void flush(Sink& out);

// Makes room for `bytes` contiguous bytes (at most kLargestReserve).
inline unsigned char* reserve(Sink& out, size_t bytes) {
  if (out.used + bytes > out.size) flush(out);
  unsigned char* at = out.buffer + out.used;
  out.used += bytes;
  return at;
}

// Makes room for as many of `wanted` records of `recordBytes` each as fit,
// at least one, and returns that number; `at` gets where the first goes.
// Arrays are filled a run at a time instead of checking room per field.
inline size_t reserveRecords(Sink& out, size_t wanted, size_t recordBytes, unsigned char*& at) {
  size_t room = (out.size - out.used) / recordBytes;
  if (room == 0) {
    flush(out);
    room = out.size / recordBytes;
  }
  const size_t count = wanted < room ? wanted : room;
  at = out.buffer + out.used;
  out.used += count * recordBytes;
  return count;
}

// Writes `count` records of `recordBytes` each; store(i, at) fills record i.
template <typename Store>
void writeRecords(Sink& out, uint32_t count, size_t recordBytes, Store store) {
  uint32_t i = 0;
  while (i < count) {
    unsigned char* at;
    const size_t run = reserveRecords(out, count - i, recordBytes, at);
    for (size_t k = 0; k < run; ++k, ++i, at += recordBytes) store(i, at);
  }
}

// Copies `count` bytes, in as many runs as the room takes.
inline void writeBytes(Sink& out, const void* data, size_t count) {
  const auto* from = static_cast<const unsigned char*>(data);
  while (count > 0) {
    if (out.used == out.size) flush(out);
    const size_t room = out.size - out.used;
    const size_t step = count < room ? count : room;
    std::memcpy(out.buffer + out.used, from, step);
    out.used += step;
    from += step;
    count -= step;
  }
}

inline void storeU16(unsigned char* at, uint16_t value) {
  at[0] = static_cast<unsigned char>(value);
  at[1] = static_cast<unsigned char>(value >> 8);
}

inline void storeU32(unsigned char* at, uint32_t value) {
  at[0] = static_cast<unsigned char>(value);
  at[1] = static_cast<unsigned char>(value >> 8);
  at[2] = static_cast<unsigned char>(value >> 16);
  at[3] = static_cast<unsigned char>(value >> 24);
}

inline void storeReal(unsigned char* at, float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  storeU32(at, bits);
}

inline void writeU16(Sink& out, uint16_t value) {
  storeU16(reserve(out, 2), value);
}
inline void writeU32(Sink& out, uint32_t value) {
  storeU32(reserve(out, 4), value);
}
inline void writeReal(Sink& out, float value) {
  storeReal(reserve(out, 4), value);
}

inline void writeChunkHeader(Sink& out, uint16_t id, uint32_t length) {
  unsigned char* at = reserve(out, kChunkHeaderBytes);
  storeU16(at, id);
  storeU32(at + 2, length);
}

// A chunk of no data of its own, e.g. a flag chunk.
inline void writeEmptyChunk(Sink& out, uint16_t id) {
  writeChunkHeader(out, id, kChunkHeaderBytes);
}

// Bytes a name takes in the file: at most 80 characters and a zero byte.
inline uint32_t nameBytes(const char* name) {
  return static_cast<uint32_t>(strnlen(name, kMaxNameChars)) + 1;
}

inline void writeName(Sink& out, const char* name) {
  const size_t chars = strnlen(name, kMaxNameChars);
  unsigned char* at = reserve(out, chars + 1);
  std::memcpy(at, name, chars);
  at[chars] = 0;
}

}  // namespace trivex

#endif  // TRIVEX_BYTE_SINK_H

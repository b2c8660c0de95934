// Where the scene writers put their bytes: nowhere (only counted, so a file's
// size is known before a byte of it is written), a string (tests), or a file
// through a large buffer. A failed write is kept and reported once.
#pragma once

#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace zelto {

class ByteSink {
 public:
  ByteSink() = default;  // counts only
  explicit ByteSink(std::string& text) : text_(&text) {}
  explicit ByteSink(std::FILE* file) : file_(file) { buffer_.reserve(kBufferBytes); }
  ~ByteSink() { Flush(); }
  ByteSink(const ByteSink&) = delete;
  ByteSink& operator=(const ByteSink&) = delete;

  void Put(std::string_view bytes) {
    count_ += bytes.size();
    if (text_) {
      text_->append(bytes);
    } else if (file_) {
      if (buffer_.size() + bytes.size() > kBufferBytes) Flush();
      if (bytes.size() >= kBufferBytes)
        WriteOut(bytes.data(), bytes.size());
      else
        buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
    }
  }
  void Put(const void* bytes, size_t length) {
    Put(std::string_view(static_cast<const char*>(bytes), length));
  }
  void PutU32(uint32_t value) {
    const char bytes[4] = {char(value & 0xFF), char((value >> 8) & 0xFF),
                           char((value >> 16) & 0xFF), char(value >> 24)};
    Put(bytes, 4);
  }
  // Little-endian single-precision values.
  void PutFloats(const float* values, size_t count);
  void PutRepeated(char byte, size_t count) {
    for (size_t i = 0; i < count; ++i) Put(&byte, 1);
  }

  // Writes out the buffer; false once any write failed.
  bool Flush() {
    if (file_ && !buffer_.empty()) WriteOut(buffer_.data(), buffer_.size());
    buffer_.clear();
    return !failed_;
  }
  uint64_t Count() const { return count_; }
  bool Failed() const { return failed_; }
  int Error() const { return error_; }

 private:
  static constexpr size_t kBufferBytes = size_t{1} << 20;
  void WriteOut(const char* data, size_t length);

  std::string* text_ = nullptr;
  std::FILE* file_ = nullptr;
  std::vector<char> buffer_;
  uint64_t count_ = 0;
  bool failed_ = false;
  int error_ = 0;
};

// Number texts for the scene formats. Fixed: `decimals` places, trailing
// zeros and a bare point dropped, never "-0". Shortest: the fewest digits
// that read back as the same float. Exact: the float's value in full, for
// bounds a reader compares with the stored floats.
size_t FixedText(char* out, double value, int decimals);
size_t ShortestText(char* out, float value);
size_t ExactText(char* out, float value);
constexpr size_t kMaxNumberChars = 64;

// Decimal places that resolve 1/10,000 Angstrom at `scale` scene units per
// Angstrom (4 at scale 1, 5 at 0.1), at most 12.
int DecimalsForScale(double scale);

}  // namespace zelto

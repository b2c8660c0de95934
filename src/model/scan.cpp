// The line reader and the field scanners shared by the molecule readers.
#include "model/scan.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "base/memory_budget.h"
#include "base/threads.h"

namespace zelto {

namespace {

constexpr int64_t kSaturation = std::numeric_limits<int32_t>::max();

uint16_t IoCode(int error) {
  if (error <= 0) return EIO;
  return static_cast<uint16_t>(std::min(error, 0xFFFF));
}

// Up to `size` decompressed bytes into `out`; the count, with PendingError
// or FileEnded set where the input failed or ended.
size_t InflateCounted(InputScanner& in, char* out, size_t size) {
  const GzipRead got = InflateInto(*in.Gzip, in.File.get(), out, size);
  in.Decompressed += got.Produced;
  if (in.Decompressed > in.DecompressedLimit) {
    in.PendingError = kDecompressedPastLimit;
    return 0;
  }
  if (got.ReadError != 0) {
    in.PendingError = IoCode(got.ReadError);
  } else if (got.Damaged) {
    in.PendingError = kCompressedDataDamaged;
    in.DamagedAfter = CompressedBytesDecoded(*in.Gzip);
  } else if (got.Ended) {
    in.FileEnded = true;
  }
  return got.Produced;
}

// The next block of a gzip-compressed file.
bool RefillCompressed(InputScanner& in) {
  in.BlockEnd = InflateCounted(in, in.Block.data(), in.Block.size());
  return in.BlockEnd > 0;
}

// Reads the next block. False at the end of the file or after a read error
// (kept in PendingError).
bool Refill(InputScanner& in) {
  in.BlockPos = in.BlockEnd = 0;
  if (!in.File || in.FileEnded || in.PendingError != 0) return false;
  if (in.Gzip) return RefillCompressed(in);
  errno = 0;
  const size_t got = std::fread(in.Block.data(), 1, in.Block.size(), in.File.get());
  in.BlockEnd = got;
  if (got < in.Block.size()) {
    if (std::ferror(in.File.get())) {
      in.PendingError = IoCode(errno);
      std::clearerr(in.File.get());
    } else {
      in.FileEnded = true;
    }
  }
  return got > 0;
}

bool StartReading(InputScanner& in) {
  in.FileEnded = false;
  in.PendingError = 0;
  in.Gzip.reset();
  in.DamagedAfter = 0;
  in.Decompressed = 0;
  in.BlockPos = in.BlockEnd = 0;
  in.LineBuffer[0] = '\0';
  in.LineLength = 0;
  in.ScanPos = 0;
  in.LineNumber = 0;
  try {
    in.Block.resize(kInputBlockSize);
  } catch (const std::bad_alloc&) {
    CloseInput(in);
    in.LastIoError = ENOMEM;
    return false;
  }
  // Unbuffered: the blocks are the buffer, so every byte is copied once.
  std::setvbuf(in.File.get(), nullptr, _IONBF, 0);
  Refill(in);
  if (in.PendingError == 0 && IsGzipMagic(UnreadBytes(in))) {
    in.Gzip = StartGzip(UnreadBytes(in));
    if (!in.Gzip) {
      CloseInput(in);
      in.LastIoError = ENOMEM;
      return false;
    }
    in.FileEnded = false;
    Refill(in);
  }
  // An input that yields nothing but an error cannot be read at all; one
  // that fails later keeps what it gave up to there.
  if (in.PendingError != 0 && in.BlockEnd == 0) {
    in.LastIoError = static_cast<uint16_t>(in.PendingError);
    CloseInput(in);
    return false;
  }
  in.LastIoError = 0;
  return true;
}

// True when the next character is `c`; it is then consumed.
bool Consume(InputScanner& in, char c) {
  if (in.BlockPos == in.BlockEnd && !Refill(in)) return false;
  if (in.Block[in.BlockPos] != c) return false;
  ++in.BlockPos;
  return true;
}

// Digits of a field: a magnitude saturated at the 32-bit limit and its sign.
struct Digits {
  int64_t Value = 0;
  bool Negative = false;
};

Digits ScanColumns(std::string_view line, int col, int width) {
  Digits d;
  for (int c = col; c < col + width; ++c) {
    const char ch = ColumnChar(line, c);
    if (IsDigit(ch)) {
      d.Value = std::min(d.Value * 10 + (ch - '0'), kSaturation);
    } else if (ch == '-') {
      d.Negative = true;
    }
  }
  return d;
}

// The next blank-delimited word of `text` from `pos`, which is advanced.
std::string_view NextWord(std::string_view text, size_t& pos) {
  while (pos < text.size() && text[pos] == ' ') ++pos;
  const size_t start = pos;
  while (pos < text.size() && text[pos] != ' ' && pos - start < kWordLimit) ++pos;
  return text.substr(start, pos - start);
}

// Exactly the decimal forms: sign, digits with an optional point (at least
// one digit), optional exponent with its own sign and digits.
bool IsDecimalReal(std::string_view w) {
  size_t i = 0;
  if (i < w.size() && (w[i] == '+' || w[i] == '-')) ++i;
  size_t digits = 0;
  while (i < w.size() && IsDigit(w[i])) ++i, ++digits;
  if (i < w.size() && w[i] == '.') {
    ++i;
    while (i < w.size() && IsDigit(w[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < w.size() && (w[i] == 'e' || w[i] == 'E')) {
    ++i;
    if (i < w.size() && (w[i] == '+' || w[i] == '-')) ++i;
    size_t exponentDigits = 0;
    while (i < w.size() && IsDigit(w[i])) ++i, ++exponentDigits;
    if (exponentDigits == 0) return false;
  }
  return i == w.size();
}

}  // namespace

bool OpenInput(InputScanner& in, const std::string& fileName) {
  CloseInput(in);
  errno = 0;
  std::FILE* file = std::fopen(fileName.c_str(), "rb");
  if (!file) {
    in.LastIoError = IoCode(errno);
    return false;
  }
  in.File.reset(file);
  return StartReading(in);
}

bool AttachInput(InputScanner& in, std::FILE* file) {
  CloseInput(in);
  if (!file) {
    in.LastIoError = EBADF;
    return false;
  }
  in.File.reset(file);
  return StartReading(in);
}

void CloseInput(InputScanner& in) {
  in.File.reset();
  in.Gzip.reset();
  in.BlockPos = in.BlockEnd = 0;
  in.FileEnded = true;
}

std::string_view UnreadBytes(const InputScanner& in) {
  return {in.Block.data() + in.BlockPos, in.BlockEnd - in.BlockPos};
}

size_t TakeBytes(InputScanner& in, char* out, size_t size) {
  const std::string_view unread = UnreadBytes(in);
  size_t taken = std::min(unread.size(), size);
  std::memcpy(out, unread.data(), taken);
  in.BlockPos += taken;
  while (taken < size && in.File && !in.FileEnded && in.PendingError == 0) {
    size_t got = 0;
    if (in.Gzip) {
      got = InflateCounted(in, out + taken, size - taken);
      if (got == 0 && in.PendingError == 0 && !in.FileEnded) break;
    } else {
      errno = 0;
      got = std::fread(out + taken, 1, size - taken, in.File.get());
      if (got < size - taken) {
        if (std::ferror(in.File.get())) {
          in.PendingError = IoCode(errno);
          std::clearerr(in.File.get());
        } else {
          in.FileEnded = true;
        }
      }
    }
    taken += got;
  }
  return taken;
}

bool FinishTaking(InputScanner& in) {
  in.BlockPos = in.BlockEnd = 0;
  if (in.PendingError != 0) {
    in.LastIoError = static_cast<uint16_t>(in.PendingError);
    return false;
  }
  in.LastIoError = 0;
  return true;
}

uint64_t DefaultDecompressedLimit() {
  static const uint64_t limit = UsableMemory().Bytes / 2;
  return limit;
}

std::string DecompressedPastLimitText(uint64_t limit) {
  const MemoryBudget budget = UsableMemory();
  std::string text = "the decompressed data passes " + ByteFigure(limit);
  if (limit == budget.Bytes / 2)
    text += ", half of " + budget.Source + " (" + ByteFigure(budget.Bytes) + ")";
  return text;
}

std::string CompressedFailureText(const InputScanner& in) {
  if (in.LastIoError == kCompressedDataDamaged)
    return "the compressed data is damaged after " + std::to_string(in.DamagedAfter) + " bytes";
  if (in.LastIoError == kDecompressedPastLimit)
    return DecompressedPastLimitText(in.DecompressedLimit) + ": it is not read";
  return {};
}

bool ReadRest(InputScanner& in, std::string& out) {
  try {
    // A plain file's size is known: the text is made once, not grown.
    struct stat status {};
    if (!in.Gzip && in.File && ::fstat(::fileno(in.File.get()), &status) == 0 &&
        S_ISREG(status.st_mode))
      out.reserve(out.size() + size_t(status.st_size));
    do {
      out.append(UnreadBytes(in));
      in.BlockPos = in.BlockEnd;
    } while (Refill(in));
  } catch (const std::bad_alloc&) {
    in.LastIoError = ENOMEM;
    return false;
  }
  if (in.PendingError != 0) {
    in.LastIoError = static_cast<uint16_t>(in.PendingError);
    return false;
  }
  in.LastIoError = 0;
  return true;
}

void UnmapText::operator()(char* bytes) const {
  ::munmap(bytes, Capacity);
}

namespace {

constexpr size_t kBytesPerReadingThread = size_t{4} << 20;

// Reads `size` bytes at `offset` into `into`; fewer at the end of the file.
// The count read, and the errno of a failed read (0 when none failed).
std::pair<size_t, int> ReadAt(int fd, char* into, size_t size, off_t offset) {
  size_t got = 0;
  while (got < size) {
    const ssize_t n = ::pread(fd, into + got, size - got, offset + off_t(got));
    if (n > 0) {
      got += size_t(n);
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      return {got, errno};
    }
  }
  return {got, 0};
}

}  // namespace

WholeRead ReadRestAtOnce(InputScanner& in, InputText& out, size_t threads) {
  struct stat status {};
  if (in.Gzip || !in.File || in.PendingError != 0) return WholeRead::Unavailable;
  const int fd = ::fileno(in.File.get());
  // Unbuffered: the file position is where the blocks read so far end.
  const off_t position = ::lseek(fd, 0, SEEK_CUR);
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || position < 0)
    return WholeRead::Unavailable;
  const std::string_view unread = UnreadBytes(in);
  const size_t fileRest = status.st_size > position ? size_t(status.st_size - position) : size_t{0};
  const size_t capacity = std::max<size_t>(unread.size() + fileRest, 1);
  void* bytes =
      ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (bytes == MAP_FAILED) return WholeRead::Unavailable;
  out.Bytes = std::unique_ptr<char, UnmapText>(static_cast<char*>(bytes), {capacity});
  std::memcpy(out.Bytes.get(), unread.data(), unread.size());

  const size_t ranges = std::clamp<size_t>(fileRest / kBytesPerReadingThread, 1, threads);
  const size_t rangeSize = fileRest / ranges + 1;
  std::vector<std::pair<size_t, int>> got(ranges);
  char* const rest = out.Bytes.get() + unread.size();
  RunPieces(ranges, [&](size_t i) {
    const size_t from = std::min(fileRest, i * rangeSize);
    const size_t size = std::min(fileRest, from + rangeSize) - from;
    got[i] = ReadAt(fd, rest + from, size, position + off_t(from));
  });
  // The text ends where the first range ends short (the file ended, or a
  // read failed there).
  out.Size = unread.size();
  int error = 0;
  for (size_t i = 0; i < ranges; ++i) {
    const size_t from = std::min(fileRest, i * rangeSize);
    const size_t size = std::min(fileRest, from + rangeSize) - from;
    out.Size += got[i].first;
    if (got[i].second != 0) error = got[i].second;
    if (got[i].first < size) break;
  }
  in.BlockPos = in.BlockEnd;
  in.FileEnded = true;
  if (error != 0) {
    in.PendingError = IoCode(error);
    in.LastIoError = static_cast<uint16_t>(in.PendingError);
    return WholeRead::Failed;
  }
  in.LastIoError = 0;
  return WholeRead::Read;
}

bool VerifyRest(InputScanner& in) {
  if (!in.Gzip) return true;
  in.BlockPos = in.BlockEnd;
  while (Refill(in)) in.BlockPos = in.BlockEnd;
  if (in.PendingError == 0) return true;
  in.LastIoError = static_cast<uint16_t>(in.PendingError);
  return false;
}

bool ReadLine(InputScanner& in) {
  in.ScanPos = 0;
  ++in.LineNumber;
  size_t kept = 0;
  bool ended = false;  // a line end was met (rather than the end of the data)
  while (!ended) {
    if (in.BlockPos == in.BlockEnd && !Refill(in)) break;
    const char* begin = in.Block.data() + in.BlockPos;
    const char* end = in.Block.data() + in.BlockEnd;
    const char* stop = FindLineEnd(begin, end);
    const size_t take = std::min<size_t>(stop - begin, kLineLimit - kept);
    std::memcpy(in.LineBuffer.data() + kept, begin, take);
    kept += take;
    in.BlockPos = stop - in.Block.data();
    if (stop == end) continue;
    ended = true;
    const char mark = *stop;
    if (mark == kEndOfFileMark) break;  // left for AtEnd to see
    ++in.BlockPos;
    if (mark == '\r') Consume(in, '\n');
  }
  in.LineBuffer[kept] = '\0';
  in.LineLength = KeptLength(in.LineBuffer.data(), kept);
  // A failure after the line end belongs to the next line.
  if (!ended && in.PendingError != 0) {
    in.LastIoError = static_cast<uint16_t>(in.PendingError);
    return false;
  }
  in.LastIoError = 0;
  return true;
}

const char* FindLineEnd(const char* begin, const char* end) {
  // A window of a little more than a line at a time: each character is
  // looked at once whatever the file's line ends are.
  constexpr size_t kWindow = 128;
  for (const char* from = begin; from < end; from += kWindow) {
    const size_t size = std::min<size_t>(kWindow, size_t(end - from));
    const void* lf = std::memchr(from, '\n', size);
    size_t stop = lf ? size_t(static_cast<const char*>(lf) - from) : size;
    if (const void* cr = std::memchr(from, '\r', stop))
      stop = size_t(static_cast<const char*>(cr) - from);
    if (const void* mark = std::memchr(from, kEndOfFileMark, stop))
      stop = size_t(static_cast<const char*>(mark) - from);
    if (stop < size) return from + stop;
  }
  return end;
}

size_t KeptLength(const char* line, size_t length) {
  length = std::min(length, kLineLimit);
  const void* nul = std::memchr(line, '\0', length);
  return nul ? size_t(static_cast<const char*>(nul) - line) : length;
}

MemoryLine CutLine(std::string_view text, size_t from) {
  const char* begin = text.data() + from;
  const char* end = text.data() + text.size();
  const char* stop = FindLineEnd(begin, end);
  MemoryLine line;
  line.Kept = {begin, KeptLength(begin, size_t(stop - begin))};
  line.Next = size_t(stop - text.data());
  if (stop == end) return line;
  line.Ended = true;
  if (*stop == kEndOfFileMark) {
    line.AtMark = true;  // left unread, as ReadLine leaves it
    return line;
  }
  ++line.Next;
  if (*stop == '\r' && line.Next < text.size() && text[line.Next] == '\n') ++line.Next;
  return line;
}

bool AtEnd(InputScanner& in) {
  if (in.BlockPos == in.BlockEnd && !Refill(in)) return in.PendingError == 0;
  return in.Block[in.BlockPos] == kEndOfFileMark;
}

int32_t ColumnInt(std::string_view line, int col, int width) {
  const Digits d = ScanColumns(line, col, width);
  return static_cast<int32_t>(d.Negative ? -d.Value : d.Value);
}

int32_t PdbCoord(std::string_view line, int col) {
  Digits d = ScanColumns(line, col, 8);
  if (ColumnChar(line, col + 3) == '.') d.Value /= 10;
  return static_cast<int32_t>(d.Negative ? -d.Value : d.Value);
}

Word ReadWord(InputScanner& in) {
  const std::string_view text = NextWord(CurrentLine(in), in.ScanPos);
  Word word;
  std::memcpy(word.Text.data(), text.data(), text.size());
  word.Length = text.size();
  return word;
}

int32_t ReadInt(InputScanner& in) {
  return IntOfWord(NextWord(CurrentLine(in), in.ScanPos));
}

double ReadReal(InputScanner& in) {
  return RealOfWord(NextWord(CurrentLine(in), in.ScanPos));
}

int32_t IntOfText(std::string_view text) {
  size_t pos = 0;
  return IntOfWord(NextWord(text, pos));
}

int32_t IntOfWord(std::string_view w) {
  size_t i = 0;
  bool negative = false;
  if (i < w.size() && (w[i] == '+' || w[i] == '-')) negative = w[i++] == '-';
  if (i == w.size()) return 0;
  int64_t value = 0;
  for (; i < w.size(); ++i) {
    if (!IsDigit(w[i])) return 0;
    value = value * 10 + (w[i] - '0');
    if (value > kSaturation + 1) return 0;
  }
  if (negative) value = -value;
  if (value > kSaturation || value < -kSaturation - 1) return 0;
  return static_cast<int32_t>(value);
}

namespace {

// The value of digits with an optional point and no exponent, at most 15
// digits in all; -1 for any other word. Both the digits as an integer and
// the power of ten are exact doubles then, and one division, rounded as
// IEEE division is, gives the double nearest the decimal, as from_chars
// does (the PDB's fixed-column numbers all take this way).
double ShortDecimal(std::string_view w) {
  static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  uint64_t digits = 0;
  int count = 0, decimals = -1;  // -1 before the point
  for (const char c : w) {
    if (c == '.') {
      decimals = 0;
      continue;
    }
    if (!IsDigit(c) || ++count > 15) return -1.0;
    digits = digits * 10 + uint64_t(c - '0');
    if (decimals >= 0) ++decimals;
  }
  return double(digits) / kPowersOfTen[std::max(decimals, 0)];
}

}  // namespace

double RealOfWord(std::string_view w) {
  if (!IsDecimalReal(w)) return 0.0;
  const bool negative = w.front() == '-';
  if (w.front() == '+' || w.front() == '-') w.remove_prefix(1);
  if (const double value = ShortDecimal(w); value >= 0.0) return negative ? -value : value;
  double value = 0.0;
  const auto [ptr, ec] = std::from_chars(w.data(), w.data() + w.size(), value);
  (void)ptr;
  if (ec == std::errc::result_out_of_range) {
    // A word of at most 20 characters leaves the range of a double only by
    // its exponent: upwards to infinity, downwards to zero.
    const size_t e = w.find_first_of("eE");
    const bool upwards = e != std::string_view::npos && w[e + 1] != '-';
    value = upwards ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (ec != std::errc{}) {
    return 0.0;
  }
  return negative ? -value : value;
}

int64_t DecimalFixed(std::string_view text, int decimals) {
  constexpr int64_t kLimit = 1'000'000'000'000'000;
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  const bool negative = !text.empty() && text.front() == '-';
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
  int64_t value = 0;
  int taken = 0;  // decimals taken so far
  bool point = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.' && !point) {
      point = true;
    } else if (IsDigit(c)) {
      if (point && taken == decimals) continue;
      value = std::min(value * 10 + (c - '0'), kLimit);
      if (point) ++taken;
    } else if ((c == 'e' || c == 'E') && i > 0) {
      const size_t end = text.find_first_of(" (", i);
      double number = 0.0;
      const std::string_view word = text.substr(0, end);
      std::from_chars(word.data(), word.data() + word.size(), number);
      const double scaled = std::trunc(
          std::clamp(number * std::pow(10.0, decimals), -double(kLimit), double(kLimit)));
      return static_cast<int64_t>(negative ? -scaled : scaled);
    } else {
      break;
    }
  }
  for (; taken < decimals; ++taken) value = std::min(value * 10, kLimit);
  return negative ? -value : value;
}

bool IsCoordinate(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (text.ends_with(')')) text = text.substr(0, text.find('('));
  if (!IsDecimalReal(text)) return false;
  const double value = RealOfWord(text);
  return std::isfinite(value) && std::fabs(value) <= kCoordinateLimit;
}

bool HasLetter(std::string_view field) {
  for (const char c : field)
    if (IsLetter(c)) return true;
  return false;
}

bool HoldsNonFiniteWord(std::string_view text) {
  for (size_t pos = 0; pos < text.size();) {
    while (pos < text.size() && text[pos] == ' ') ++pos;
    const size_t start = pos;
    while (pos < text.size() && text[pos] != ' ') ++pos;
    std::string_view word = text.substr(start, pos - start);
    if (!word.empty() && (word.front() == '-' || word.front() == '+')) word.remove_prefix(1);
    if (EqualIgnoringCase(word, "nan") || EqualIgnoringCase(word, "inf") ||
        EqualIgnoringCase(word, "infinity"))
      return true;
  }
  return false;
}

int32_t ModelUnitsOfAngstrom(double angstrom) {
  const double units = 250.0 * angstrom;
  if (std::isnan(units)) return 0;
  if (units >= static_cast<double>(kSaturation)) return static_cast<int32_t>(kSaturation);
  if (units <= -static_cast<double>(kSaturation)) return static_cast<int32_t>(-kSaturation);
  return static_cast<int32_t>(units);  // truncation toward zero
}

namespace {

constexpr int64_t kModelUnitsPerAngstrom = 250;  // as in the molecule model

// value x 10^exponent (value below 2^58), truncated toward zero and
// saturated above kSaturation.
int64_t ScaledByPowerOfTen(int64_t value, int exponent) {
  for (; exponent > 0 && value != 0; --exponent) {
    if (value > kSaturation) return kSaturation;
    value *= 10;
  }
  for (; exponent < 0 && value != 0; ++exponent) value /= 10;
  return std::min(value, kSaturation);
}

}  // namespace

int32_t ModelUnitsOfWord(std::string_view w) {
  if (!IsDecimalReal(w)) return 0;
  const std::string_view word = w;
  const bool negative = w.front() == '-';
  if (w.front() == '+' || w.front() == '-') w.remove_prefix(1);
  // The significant digits as one integer, and the power of ten that puts
  // its decimal point in place.
  int64_t digits = 0;
  int exponent = 0, significant = 0;
  bool point = false;
  size_t i = 0;
  for (; i < w.size() && w[i] != 'e' && w[i] != 'E'; ++i) {
    if (w[i] == '.') {
      point = true;
      continue;
    }
    if (point) --exponent;
    if (digits == 0 && w[i] == '0') continue;
    // More digits than 64 bits hold exactly: no file writes coordinates so.
    if (++significant > 15) return ModelUnitsOfAngstrom(RealOfWord(word));
    digits = digits * 10 + (w[i] - '0');
  }
  if (i < w.size()) {
    const std::string_view power = w.substr(i + 1);  // sign and digits
    if (power.size() > 4) return ModelUnitsOfAngstrom(RealOfWord(word));
    exponent += IntOfWord(power);
  }
  // Each division truncates toward zero, so the chain truncates the exact
  // quotient: trunc(trunc(a / 10) / 10) = trunc(a / 100).
  const int64_t units = ScaledByPowerOfTen(digits * kModelUnitsPerAngstrom, exponent);
  return static_cast<int32_t>(negative ? -units : units);
}

int32_t ReadModelUnits(InputScanner& in) {
  return ModelUnitsOfWord(NextWord(CurrentLine(in), in.ScanPos));
}

}  // namespace zelto

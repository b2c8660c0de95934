// The input side of molecule loading: one structure file open at a time,
// read line by line into a fixed buffer, and the field scanners every reader
// uses on that line (fixed columns and blank-separated words).
//
// Columns are counted from 1: column c is LineBuffer[c - 1]. Malformed fields
// never fail: what does not convert reads as 0.
//
// I/O result codes (LastIoError): 0 is success; any other value is the errno
// of the failed call, for instance 2 (ENOENT) for a missing file, 13 (EACCES)
// for a file that may not be read, 21 (EISDIR) for a directory, 5 (EIO) for a
// device error. A failure that left errno at 0 is reported as EIO.
//
// A file that starts with the gzip magic bytes is decompressed on the way
// (model/gzip.h); damaged compressed data fails the read like an I/O error,
// with kCompressedDataDamaged and the offset in DamagedAfter. The data it
// unpacks to is held to DecompressedLimit (by default half of the memory this
// process may use, base/memory_budget.h): past it the read fails with
// kDecompressedPastLimit, so a small file of zeros that would unpack to more
// than the machine holds is refused early, with the figure.
#pragma once

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "model/gzip.h"

namespace zelto {

constexpr size_t kLineLimit = 100;  // characters kept of a line; the rest is skipped
constexpr size_t kWordLimit = 20;   // characters of a free-format word
constexpr char kEndOfFileMark = 0x1A;
constexpr size_t kInputBlockSize = size_t{1} << 18;  // bytes read from the file at once
// The I/O result of a gzip stream that is corrupt or cut short.
constexpr uint16_t kCompressedDataDamaged = EBADMSG;
// The I/O result of a compressed input that unpacks to more than
// DecompressedLimit bytes (no errno has this value).
constexpr uint16_t kDecompressedPastLimit = 4100;

// Half of UsableMemory(): the most a compressed input may unpack to.
uint64_t DefaultDecompressedLimit();

// "the decompressed data passes 11.5 GB, half of this machine's memory
// (23.0 GB)", for an input refused at `limit`.
std::string DecompressedPastLimitText(uint64_t limit);

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

struct InputScanner {
  std::unique_ptr<std::FILE, FileCloser> File;  // null when no input is open
  std::vector<char> Block;                      // the file is read in large blocks
  size_t BlockPos = 0, BlockEnd = 0;
  bool FileEnded = false;     // the last block has been read
  int PendingError = 0;       // a failed block read; every later read fails with it
  GzipStreamPtr Gzip;         // set while a gzip-compressed file is read
  uint64_t DamagedAfter = 0;  // compressed bytes decoded before the damage was found
  uint64_t DecompressedLimit = DefaultDecompressedLimit();
  uint64_t Decompressed = 0;  // bytes the compressed input has unpacked to so far

  std::array<char, kLineLimit + 1> LineBuffer{};  // the current line, NUL-terminated
  size_t LineLength = 0;                          // characters before the NUL
  size_t ScanPos = 0;       // offset of the free-format scanners in LineBuffer (0 = column 1)
  uint64_t LineNumber = 0;  // of the line in LineBuffer, from 1; 0 before the first
  uint16_t LastIoError = 0;
};

// Opens the file for reading and reads its first block, so that a file that
// opens but cannot be read (a directory) already fails here.
bool OpenInput(InputScanner& in, const std::string& fileName);

// Takes over an already open stream (for instance one made by the caller for
// a pipe); reads its first block as OpenInput does.
bool AttachInput(InputScanner& in, std::FILE* file);

void CloseInput(InputScanner& in);

// The rest of an input in one block of memory (taken in large pages where
// the system allows, so that threads filling it fault in few pages).
struct UnmapText {
  size_t Capacity = 0;
  void operator()(char* bytes) const;
};
struct InputText {
  std::unique_ptr<char, UnmapText> Bytes;
  size_t Size = 0;
  std::string_view View() const { return {Bytes.get(), Size}; }
};

enum class WholeRead {
  Read,         // `out` holds the rest of the input; the input is at its end
  Failed,       // a read failed (LastIoError): `out` holds the bytes before it
  Unavailable,  // not a plain file, or no memory: nothing was read
};

// Reads what is left of a plain (uncompressed, regular) file into `out`,
// in up to `threads` ranges read side by side, and leaves the input at its
// end.
WholeRead ReadRestAtOnce(InputScanner& in, InputText& out, size_t threads);

// Decodes what a reader left unread of a compressed input (a reader may stop
// at an END record), so that damage anywhere in the stream fails the load.
// True for an input that is not compressed.
bool VerifyRest(InputScanner& in);

// Why the last read of a compressed input failed, where the I/O result
// alone does not say it ("the compressed data is damaged after 4096
// bytes", the text above and ": it is not read"); empty for every other
// failure.
std::string CompressedFailureText(const InputScanner& in);

// True when the open input is gzip-compressed.
inline bool IsCompressed(const InputScanner& in) {
  return in.Gzip != nullptr;
}

// The bytes of the current block not yet taken by ReadLine: the first
// (decompressed) block right after opening, for telling the format.
std::string_view UnreadBytes(const InputScanner& in);

// Moves up to `size` bytes of what is left of the input to `out`: the rest
// of the current block, then straight from the file (decompressed on the
// way) without passing through the block. Fewer only at the end of the
// input or at a read error (PendingError holds it; LastIoError is set by
// FinishTaking).
size_t TakeBytes(InputScanner& in, char* out, size_t size);

// After the last TakeBytes: LastIoError from the read error met, if any.
// False when there was one.
bool FinishTaking(InputScanner& in);

// Appends everything not yet read to `out` and leaves the input at its end,
// for readers that parse a whole file in memory. False, with LastIoError
// set, on a read error or when memory runs out (ENOMEM).
bool ReadRest(InputScanner& in, std::string& out);

// Reads the next line into LineBuffer and puts ScanPos back to column 1. A
// line ends at CR LF, a lone CR, a lone LF, the end-of-file mark (left
// unread) or the end of the file; only its first 100 characters are kept,
// and a NUL byte ends the kept text. At the end of the file the line is
// empty and the call still succeeds. False, with LastIoError set, when the
// file cannot be read.
bool ReadLine(InputScanner& in);

// The line rules of ReadLine, for text already in memory (a whole file read
// at once and cut into lines on several threads). ReadLine uses the same
// functions, so both cut every input alike.
//
// The first CR, LF or end-of-file mark in [begin, end), or end.
const char* FindLineEnd(const char* begin, const char* end);

// The length of the kept text of a line of `length` characters: at most
// kLineLimit of them, and none from a NUL byte on.
size_t KeptLength(const char* line, size_t length);

// One line of text in memory, as ReadLine would read it from a file holding
// that text.
struct MemoryLine {
  std::string_view Kept;  // the kept text (see ReadLine)
  size_t Next = 0;        // where the next line starts
  bool Ended = false;     // a CR, LF or the mark ended it, not the end of the text
  bool AtMark = false;    // the end-of-file mark ended it (it ends the input)
};

// The line that starts at `from` (< text.size(), not at the mark).
MemoryLine CutLine(std::string_view text, size_t from);

// True when no further character can be read, or the next one is the
// end-of-file mark. False after a read error, so that the next ReadLine
// reports it.
bool AtEnd(InputScanner& in);

// The kept text of the current line.
inline std::string_view CurrentLine(const InputScanner& in) {
  return {in.LineBuffer.data(), in.LineLength};
}

// The character in column `col` of a line; a blank past its end.
inline char ColumnChar(std::string_view line, int col) {
  if (col < 1 || static_cast<size_t>(col) > line.size()) return ' ';
  return line[col - 1];
}
inline char ColumnChar(const InputScanner& in, int col) {
  return ColumnChar(CurrentLine(in), col);
}

// The digits of columns col .. col+width-1 as one number, negative when a '-'
// is among them; every other character is skipped, so a decimal point is
// ignored ("-1.5000" gives -15000). Saturates at +-2147483647.
int32_t ColumnInt(std::string_view line, int col, int width);
inline int32_t ColumnInt(const InputScanner& in, int col, int width) {
  return ColumnInt(CurrentLine(in), col, width);
}

// A PDB coordinate of columns col .. col+7 in thousandths of an Angstrom:
// ColumnInt, divided by 10 when the point stands in column col+3 (four
// decimals).
int32_t PdbCoord(std::string_view line, int col);
inline int32_t PdbCoord(const InputScanner& in, int col) {
  return PdbCoord(CurrentLine(in), col);
}

struct Word {
  std::array<char, kWordLimit + 1> Text{};  // NUL-terminated
  size_t Length = 0;
  std::string_view View() const { return {Text.data(), Length}; }
};

// The next word from ScanPos: blanks (spaces only; a tab is an ordinary
// character) are skipped, then up to 20 characters are taken up to the next
// blank or the end of the line. A longer word is split; its rest comes next.
Word ReadWord(InputScanner& in);

// The next word as a decimal integer with optional sign; 0 when the word is
// not entirely such a number or lies outside the signed 32-bit range.
int32_t ReadInt(InputScanner& in);

// The next word as a decimal number with optional sign, fraction and
// exponent; 0.0 when the word is not entirely such a number ("nan", "inf" and
// hexadecimal floats are not). Beyond the range of a double it is +-infinity.
double ReadReal(InputScanner& in);

// The first word of `text` (leading blanks skipped, at most 20 characters)
// as ReadInt converts it.
int32_t IntOfText(std::string_view text);

// The decimal integer that `word` is entirely, or 0 (see ReadInt).
int32_t IntOfWord(std::string_view word);

// The decimal real that `word` is entirely, or 0.0 (see ReadReal).
double RealOfWord(std::string_view word);

// A decimal text as an integer count of 10^-decimals (0 to 9), the digits
// beyond cut off as the fixed-column readers cut them ("-2.0049" with 3
// decimals gives -2004); blanks around it are skipped, anything after the
// number (an uncertainty in parentheses) is ignored. Forms with an exponent
// go through a double. Saturates far beyond any coordinate (+-10^15).
int64_t DecimalFixed(std::string_view text, int decimals);

// The largest coordinate magnitude a reader takes, in Angstrom: far beyond
// any molecule (a virus capsid spans some 10^3 Angstrom), and small enough
// that every coordinate and every difference of two fit the model's 32-bit
// units with room to spare.
constexpr double kCoordinateLimit = 1e6;

// `text` (blanks around it skipped, and an uncertainty in parentheses after
// it, as mmCIF writes "12.345(6)") is a decimal number as RealOfWord reads
// it, within kCoordinateLimit of 0. False for "nan", "inf", "1e400", "****",
// "?" and the empty text.
bool IsCoordinate(std::string_view text);

// `field` of a fixed-column format holds a letter, as "nan", "inf" and
// "1e400" do: no coordinate a fixed-column writer prints has one.
bool HasLetter(std::string_view field);

// One of the blank-separated words of `text` is what printf writes for a
// value that is no finite number: "nan", "-nan", "inf", "-Infinity" (any
// letter case).
bool HoldsNonFiniteWord(std::string_view text);

// Angstrom to model units, truncated toward zero and saturated at
// +-2147483647 so that absurd coordinates cannot overflow.
int32_t ModelUnitsOfAngstrom(double angstrom);

// A decimal word of Angstrom (as RealOfWord reads it) in model units,
// computed from its decimal digits: 32.26 gives 8065 exactly, where the
// binary double 32.26 x 250 truncates to 8064. Truncated toward zero and
// saturated as ModelUnitsOfAngstrom; 0 when the word is no number.
int32_t ModelUnitsOfWord(std::string_view word);

// The next word as ModelUnitsOfWord converts it.
int32_t ReadModelUnits(InputScanner& in);

}  // namespace zelto

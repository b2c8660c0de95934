// The line reader and the field scanners.
#include "model/scan.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "load_test_support.h"

namespace zelto {
namespace {

using testing::TempFile;

// Checks the line reader and the field scanners that work on the line it leaves in the buffer. The
// line tests put text in a temporary file, open it, and alternate AtEnd with ReadLine until the
// end; two more attach a stream whose reads end in an error. The scanner tests need no file:
// ScannerOn fills the buffer by hand, the column readers then take fixed positions from it, and
// ReadWord, ReadInt and ReadReal each go on where the last one stopped. Below them, RealOfWord and
// the model unit conversions are tried on bare words and numbers.
std::string Line(const InputScanner& in) {
  return std::string(in.LineBuffer.data(), in.LineLength);
}

// Every line up to the end of the file, as the readers' loops see them.
std::vector<std::string> AllLines(const std::string& content) {
  TempFile file(content);
  InputScanner in;
  EXPECT_TRUE(OpenInput(in, file.Path()));
  std::vector<std::string> lines;
  // The bound of 1000 lines lets a reader that never reaches its end show up as a mismatch instead
  // of a test that hangs.
  while (!AtEnd(in) && lines.size() < 1000) {
    EXPECT_TRUE(ReadLine(in));
    EXPECT_EQ(in.LastIoError, 0);
    // LineLength must agree with the first NUL in the buffer, so a line holding a NUL has the
    // length of the part before it.
    EXPECT_EQ(in.LineLength, std::strlen(in.LineBuffer.data()));
    lines.push_back(Line(in));
  }
  return lines;
}

using Lines = std::vector<std::string>;

// CR LF is one line end, but LF CR is two: in "ab\r\r\ncd\n" the first CR ends "ab" and the CR LF
// after it ends an empty line. An empty file has no lines, while a lone LF gives one empty line.
TEST(LineReader, EndsLinesAtCrLfLoneCrAndLoneLf) {
  struct Case {
    std::string content;
    Lines lines;
  } cases[] = {
      {"ab\r\ncd\r\n", {"ab", "cd"}},
      {"ab\ncd\n", {"ab", "cd"}},
      {"ab\rcd\r", {"ab", "cd"}},
      {"ab\r\n\ncd", {"ab", "", "cd"}},  // CR LF, then an empty LF line
      {"ab\n\rcd", {"ab", "", "cd"}},    // LF, then an empty CR line
      {"ab\r\r\ncd\n", {"ab", "", "cd"}},
      {"last line without end", {"last line without end"}},
      {"", {}},
      {"\n", {""}},
      {std::string("x\0y\nz\n", 6), {"x", "z"}},  // a NUL ends the kept text of its line
  };
  for (const Case& c : cases) EXPECT_EQ(AllLines(c.content), c.lines) << c.content;
}

// The 30 characters past the limit of 100 are dropped up to the line end; they must not come back
// as a line of their own before "next".
TEST(LineReader, KeepsTheFirstHundredCharactersOfALongLine) {
  const std::string longLine = std::string(100, 'a') + std::string(30, 'b');
  EXPECT_EQ(AllLines(longLine + "\r\nnext\r\n"), (Lines{std::string(100, 'a'), "next"}));
  EXPECT_EQ(AllLines(longLine + "\nnext"), (Lines{std::string(100, 'a'), "next"}));
}

// The mark ends "two" as a line end would, and AtEnd is true from there on, so "three" is never
// delivered although its bytes are in the file.
TEST(LineReader, StopsAtTheEndOfFileMark) {
  TempFile file(
      std::string("one\r\ntwo\x1A"
                  "three\r\n"));
  InputScanner in;
  ASSERT_TRUE(OpenInput(in, file.Path()));
  ASSERT_TRUE(ReadLine(in));
  EXPECT_EQ(Line(in), "one");
  ASSERT_TRUE(ReadLine(in));
  EXPECT_EQ(Line(in), "two");
  EXPECT_TRUE(AtEnd(in));
  ASSERT_TRUE(ReadLine(in));  // the mark is never passed
  EXPECT_EQ(Line(in), "");
  EXPECT_TRUE(AtEnd(in));
}

// Running out of text is no failure: ReadLine still returns true and sets no error. Only AtEnd
// tells an empty line from the end of the file.
TEST(LineReader, ReadingPastTheEndGivesEmptyLines) {
  TempFile file("only\n");
  InputScanner in;
  ASSERT_TRUE(OpenInput(in, file.Path()));
  ASSERT_TRUE(ReadLine(in));
  EXPECT_TRUE(AtEnd(in));
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(ReadLine(in));
    EXPECT_EQ(in.LineLength, 0u);
    EXPECT_EQ(in.LastIoError, 0);
  }
}

TEST(LineReader, LineEndsAcrossBlockBoundaries) {
  // Line ends and long lines placed on and around the seam between blocks.
  for (size_t seam : {kInputBlockSize - 2, kInputBlockSize - 1, kInputBlockSize}) {
    for (const std::string end : {"\r\n", "\r", "\n"}) {
      // The x run, its LF and the nine y make (seam - 10) + 1 + 9 = seam bytes, so the line end
      // under test starts exactly at offset seam. With seam one below the block size, CR is the
      // last byte of one block and LF the first of the next; a reader that forgot the CR would see
      // an extra empty line and the count of four would fail.
      std::string content = std::string(seam - 10, 'x') + "\n" + std::string(9, 'y');
      content += end + "second" + end + "third";
      const Lines lines = AllLines(content);
      ASSERT_EQ(lines.size(), 4u) << seam;
      EXPECT_EQ(lines[0], std::string(100, 'x'));
      EXPECT_EQ(lines[1], std::string(9, 'y'));
      EXPECT_EQ(lines[2], "second");
      EXPECT_EQ(lines[3], "third");
    }
  }
  // The skipped rest of a long line runs over the seam.
  EXPECT_EQ(AllLines(std::string(kInputBlockSize + 50, 'z') + "\r\ntail"),
            (Lines{std::string(100, 'z'), "tail"}));
}

// If the position of the first scan were kept, the second ReadWord would start in the middle of
// "second word".
TEST(LineReader, ReadLineResetsTheScanPosition) {
  TempFile file("first word\nsecond word\n");
  InputScanner in;
  ASSERT_TRUE(OpenInput(in, file.Path()));
  ASSERT_TRUE(ReadLine(in));
  EXPECT_EQ(ReadWord(in).View(), "first");
  ASSERT_TRUE(ReadLine(in));
  EXPECT_EQ(ReadWord(in).View(), "second");
}

TEST(LineReader, OpenFailuresGiveTheSystemCode) {
  TempFile file("x");
  InputScanner in;
  EXPECT_FALSE(OpenInput(in, file.Dir() + "/missing.pdb"));
  EXPECT_EQ(in.LastIoError, ENOENT);
  // On Linux a directory can be opened for reading and only the read fails, with EISDIR, so
  // OpenInput has to meet that error before it reports success.
  EXPECT_FALSE(OpenInput(in, file.Dir()));
  EXPECT_EQ(in.LastIoError, EISDIR);
  // The same scanner is opened again after two failures; a good open has to clear the old error
  // code.
  EXPECT_TRUE(OpenInput(in, file.Path()));
  EXPECT_EQ(in.LastIoError, 0);
}

// A stream that delivers `data` and then fails with EIO.
struct FailingSource {
  std::string data;
  // Never passes data.size(), because FailingRead advances it by at most what is left. Once it
  // gets there, every further read fails.
  size_t pos = 0;
};

// Read callback for fopencookie: it returns the number of bytes copied, or -1 with errno set. Zero
// would mean a normal end of file, so used-up data has to give the error instead.
ssize_t FailingRead(void* cookie, char* buffer, size_t size) {
  auto* source = static_cast<FailingSource*>(cookie);
  if (source->pos == source->data.size()) {
    errno = EIO;
    return -1;
  }
  const size_t n = std::min(size, source->data.size() - source->pos);
  std::memcpy(buffer, source->data.data() + source->pos, n);
  source->pos += n;
  return static_cast<ssize_t>(n);
}

// The stream keeps a pointer to the source, which therefore has to outlive it; the tests declare
// the source before the scanner. The callbacks left null give a stream that can only be read.
std::FILE* OpenFailing(FailingSource& source) {
  cookie_io_functions_t io{};
  io.read = FailingRead;
  return fopencookie(&source, "r", io);
}

// "part" has no line end when the error comes, so it is not handed out as a last line. AtEnd stays
// false until then, since a loop that stops at AtEnd would otherwise take a broken file for a
// complete one.
TEST(LineReader, AReadErrorFailsTheLineItInterrupts) {
  FailingSource source{"complete\npart"};
  InputScanner in;
  ASSERT_TRUE(AttachInput(in, OpenFailing(source)));
  ASSERT_TRUE(ReadLine(in));
  EXPECT_EQ(Line(in), "complete");
  EXPECT_FALSE(AtEnd(in)) << "the error is still to be reported";
  EXPECT_FALSE(ReadLine(in));
  EXPECT_EQ(in.LastIoError, EIO);
  EXPECT_FALSE(ReadLine(in)) << "the failure sticks";
}

// With no data the very first read fails, so AttachInput must try a read before it answers.
TEST(LineReader, AnInputThatOnlyFailsDoesNotOpen) {
  FailingSource source{""};
  InputScanner in;
  EXPECT_FALSE(AttachInput(in, OpenFailing(source)));
  EXPECT_EQ(in.LastIoError, EIO);
}

// Scanners on one given line.
InputScanner ScannerOn(std::string_view text) {
  InputScanner in;
  const size_t n = std::min(text.size(), kLineLimit);
  std::memcpy(in.LineBuffer.data(), text.data(), n);
  // The NUL and LineLength have to agree, as they do after ReadLine, because scanners stop at the
  // NUL. Cutting the text to kLineLimit above bounds its index.
  in.LineBuffer[n] = '\0';
  in.LineLength = n;
  return in;
}

// Columns count from one, so column 2 with width 3 of "123456" is 234. Characters other than
// digits and the minus are skipped, the point included, which makes "-1.5000" -15000; a minus
// counts even between digits. Too many digits saturate at 2147483647 on either side of zero.
TEST(FixedColumns, ColumnIntTakesDigitsAndTheMinusSign) {
  struct Case {
    std::string line;
    int col, width;
    int32_t value;
  } cases[] = {
      {"12-3", 1, 4, -123},
      {"  +7.5", 1, 6, 75},
      {"  -1.5000", 1, 10, -15000},
      {"abc", 10, 5, 0},     // the line ends before the field
      {"1 2 3", 1, 5, 123},  // blanks inside are skipped
      {"xx 42", 3, 3, 42},
      {"123456", 2, 3, 234},
      {"9999999999", 1, 10, 2147483647},    // saturates
      {"-9999999999", 1, 11, -2147483647},  // symmetric range
      {"2147483647", 1, 10, 2147483647},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ColumnInt(ScannerOn(c.line), c.col, c.width), c.value) << c.line;
  }
  // Stale characters of a longer earlier line past the NUL are not columns.
  InputScanner in = ScannerOn("1234567890");
  // The buffer now holds "123", a NUL and "567890"; reading over the NUL would give 123567890.
  in.LineBuffer[3] = '\0';
  in.LineLength = 3;
  EXPECT_EQ(ColumnInt(in, 1, 10), 123);
}

// The result is in thousandths. A point in the fourth column is taken to mean four decimals, so
// the digits are divided by ten: "-12.3456" gives -123456, then -12345. The rule looks only at the
// column, so " -0.500 " becomes -50 while "  -0.500" stays -500.
TEST(FixedColumns, PdbCoordReadsThreeOrFourDecimals) {
  struct Case {
    std::string field;
    int32_t value;
  } cases[] = {
      {"9999.000", 9999000},
      {"  12.345", 12345},
      {" -1.2345", -1234},  // point in the fourth column: one decimal dropped
      {"-12.3456", -12345},
      {" -0.500 ", -50},  // the point in the fourth column decides
      {"  -0.500", -500},
      {"        ", 0},
      {"", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PdbCoord(ScannerOn(std::string(30, ' ') + c.field), 31), c.value) << c.field;
  }
}

// The 25 letters come out as a word of 20 and a word of 5: the surplus of a long word is the next
// word, not lost as with a long line. A tab is an ordinary character.
TEST(FreeFormat, WordsAreSplitAtBlanksAndTwentyCharacters) {
  InputScanner in = ScannerOn("  abcdefghijklmnopqrstuvwxy  1\t2   ");
  EXPECT_EQ(ReadWord(in).View(), "abcdefghijklmnopqrst");
  EXPECT_EQ(ReadWord(in).View(), "uvwxy");
  const Word tabbed = ReadWord(in);
  EXPECT_EQ(tabbed.View(), "1\t2");
  EXPECT_EQ(tabbed.Text[tabbed.Length], '\0');
  EXPECT_EQ(ReadWord(in).View(), "");
  EXPECT_EQ(ReadWord(in).View(), "") << "the end of the line stays the end";
}

// One bad character makes the whole word 0, so "12a" is not 12. A value out of range is 0 too,
// where ColumnInt would saturate.
TEST(FreeFormat, IntegersConvertOnlyWholeWordsInThe32BitRange) {
  struct Case {
    std::string word;
    int32_t value;
  } cases[] = {
      {"17", 17},
      {"+17", 17},
      {"-17", -17},
      {"007", 7},
      {"40000", 40000},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"2147483648", 0},
      {"-2147483649", 0},
      {"99999999999999999999", 0},
      {"12a", 0},
      {"1.0", 0},
      {"-", 0},
      {"+", 0},
      {"1\t2", 0},
  };
  for (const Case& c : cases) {
    // The 5 behind the word shows that a rejected word is still used up, so the fields after it
    // keep their places.
    InputScanner in = ScannerOn(c.word + " 5");
    EXPECT_EQ(ReadInt(in), c.value) << c.word;
    EXPECT_EQ(ReadInt(in), 5) << "after " << c.word;
    EXPECT_EQ(IntOfText("  " + c.word), c.value) << c.word;
  }
  EXPECT_EQ(IntOfText("1234567890123456789012"), 0) << "only its first 20 characters count";
  EXPECT_EQ(IntOfText("   42   "), 42);
}

// Words such as "nan", "inf" and "0x1p3", which strtod would accept, count as no number and give
// 0. An exponent too large gives infinity with the sign kept, and one too small gives 0.
TEST(FreeFormat, RealsConvertOnlyDecimalNumbers) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    std::string word;
    double value;
  } cases[] = {
      {"1.5e2", 150.0}, {"1.5E-2", 0.015},    {"-.5", -0.5},  {"5.", 5.0},  {"+2.25", 2.25},
      {"1e+3", 1000.0}, {"-0.0039", -0.0039}, {"12", 12.0},   {"abc", 0.0}, {"nan", 0.0},
      {"inf", 0.0},     {"-infinity", 0.0},   {"0x1p3", 0.0}, {"1e", 0.0},  {".", 0.0},
      {"1.2.3", 0.0},   {"1,5", 0.0},         {"e5", 0.0},    {"", 0.0},    {"1e999", inf},
      {"-1e999", -inf}, {"1e-999", 0.0},
  };
  for (const Case& c : cases) {
    InputScanner in = ScannerOn(c.word);
    EXPECT_EQ(ReadReal(in), c.value) << c.word;
  }
}

// Every decimal word converts to the double nearest it, whichever way the
// conversion takes: short fixed-point words, long ones, exponents.
TEST(FreeFormat, RealsAreTheNearestDoubles) {
  // The fixed seed makes the same words on every run, so a failure can be repeated.
  std::mt19937_64 random(16);
  auto digits = [&](int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += char('0' + random() % 10);
    return text;
  };
  for (int i = 0; i < 200000; ++i) {
    const int before = int(random() % 10), after = int(random() % 10);
    std::string word = digits(before);
    if (after > 0 || random() % 2) {
      word += '.';
      word += digits(after);
    }
    if (random() % 8 == 0) {
      word += 'e';
      // Exponents run from -20 to 19.
      word += std::to_string(int(random() % 40) - 20);
    }
    if (word.empty() || word == ".") continue;
    // Stays 0.0 when from_chars finds no number, as in "e5" made from no digits and an exponent;
    // the scanner must give 0 there as well.
    double expected = 0.0;
    std::from_chars(word.data(), word.data() + word.size(), expected);
    ASSERT_EQ(RealOfWord(word), expected) << word;
    std::string negative(1, '-');
    negative += word;
    ASSERT_EQ(RealOfWord(negative), -expected) << word;
  }
  // Checked through the sign bit because -0.0 compares equal to 0.0, so the comparisons above
  // cannot see a lost sign.
  EXPECT_TRUE(std::signbit(RealOfWord("-0.000")));
}

// An Angstrom has 250 units and the fraction is cut toward zero: 1.2345 x 250 = 308.625 gives 308,
// and -0.0039 x 250 = -0.975 gives 0.
TEST(FreeFormat, AngstromsBecomeSaturatedModelUnits) {
  struct Case {
    double angstrom;
    int32_t units;
  } cases[] = {
      {0.0039, 0},
      {-0.0039, 0},
      {1.2345, 308},
      {-1.2345, -308},
      {1e30, 2147483647},
      {-1e30, -2147483647},
      {std::numeric_limits<double>::infinity(), 2147483647},
      {-std::numeric_limits<double>::infinity(), -2147483647},
  };
  for (const Case& c : cases) EXPECT_EQ(ModelUnitsOfAngstrom(c.angstrom), c.units) << c.angstrom;
}

// The product must be formed from the decimal digits: going through a double would turn 32.26 into
// 8064. 9000000 x 250 = 2250000000 exceeds 32 bits and saturates.
TEST(FreeFormat, DecimalWordsBecomeModelUnitsExactly) {
  struct Case {
    const char* word;
    int32_t units;
  } cases[] = {
      {"32.26", 8065},    // the double 32.26 x 250 is 8064.99999...
      {"-32.26", -8065},  // truncated toward zero on both sides
      {"0.004", 1},       // exactly one unit
      {"0.0039", 0},
      {"-0.0039", 0},
      {"1.5", 375},
      {"+2.000", 500},
      {"12.345", 3086},  // 3086.25
      {".5", 125},
      {"7.", 1750},
      {"1.5e2", 37500},
      {"3226E-2", 8065},
      {"0.00000000000000000001", 0},
      {"9000000", 2147483647},  // saturated
      {"-1e300", -2147483647},
      {"1e99999", 2147483647},  // beyond a double
      {"1.2.3", 0},             // not a number
      {"abc", 0},
      {"", 0},
      {"1.000000000000000000001", 250},  // more digits than an integer holds
  };
  for (const Case& c : cases) EXPECT_EQ(ModelUnitsOfWord(c.word), c.units) << c.word;
}

TEST(CharacterTests, LettersAndDigitsOneToNine) {
  for (char c : std::string("azAZqM")) EXPECT_TRUE(IsLetter(c)) << c;
  // Includes the ASCII neighbours of both letter ranges: @ and [ around A to Z, ` and { around a
  // to z.
  for (char c : std::string("09 @[`{.-")) EXPECT_FALSE(IsLetter(c)) << c;
  for (char c : std::string("123456789")) EXPECT_TRUE(IsDigit19(c)) << c;
  for (char c : std::string("0 a-")) EXPECT_FALSE(IsDigit19(c)) << c;
}

}  // namespace
}  // namespace zelto

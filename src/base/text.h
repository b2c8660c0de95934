// Text helpers every layer uses: ASCII letter case, comparisons that ignore
// it, and trimming. ASCII only, whatever the locale: file formats, options
// and extensions are ASCII words, and a locale must not change how a file
// is read. (Kept to C++17: the mmCIF reader is compiled as C++17 under
// clang.)
#pragma once

#include <string>
#include <string_view>

namespace zelto {

// ASCII upper and lower case; every other character is left as it is.
inline char UpperCase(char ch) {
  return (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 'a' + 'A') : ch;
}
inline char LowerCase(char ch) {
  return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
}
std::string LowerCase(std::string_view text);
std::string UpperCase(std::string_view text);

// ch, upper-cased, is one of A to Z.
inline bool IsLetter(char ch) {
  const char u = UpperCase(ch);
  return u >= 'A' && u <= 'Z';
}
// ch is one of the digits 1 to 9 (not 0).
inline bool IsDigit19(char ch) {
  return ch >= '1' && ch <= '9';
}
// ch is one of the digits 0 to 9.
inline bool IsDigit(char ch) {
  return ch >= '0' && ch <= '9';
}
// The value of a hexadecimal digit (either case), -1 for any other character.
inline int HexDigitValue(char ch) {
  if (IsDigit(ch)) return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}
// A space or a tab.
inline bool IsSpaceOrTab(char ch) {
  return ch == ' ' || ch == '\t';
}

// The texts are equal when ASCII letter case is ignored.
inline bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (UpperCase(a[i]) != UpperCase(b[i])) return false;
  return true;
}
// `text` begins (ends) with `part` when ASCII letter case is ignored.
inline bool StartsWithIgnoringCase(std::string_view text, std::string_view part) {
  return text.size() >= part.size() && EqualIgnoringCase(text.substr(0, part.size()), part);
}
inline bool EndsWithIgnoringCase(std::string_view text, std::string_view part) {
  return text.size() >= part.size() &&
         EqualIgnoringCase(text.substr(text.size() - part.size()), part);
}

// Blanks, tabs, line ends, vertical tabs and form feeds.
inline constexpr std::string_view kWhitespace = " \t\r\n\v\f";

// `text` without the characters of `blanks` at either end (a fixed-column
// field is trimmed of spaces alone: Trim(field, " ")).
std::string_view Trim(std::string_view text, std::string_view blanks = kWhitespace);

}  // namespace zelto

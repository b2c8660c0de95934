// The profile reader and writer over an in-memory list of lines.
#include "app/ini.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>

#include "base/replace_file.h"
#include "base/text.h"

namespace zelto {
namespace {

// The section name of a "[name]" line.
std::optional<std::string_view> SectionOf(std::string_view line) {
  line = Trim(line);
  if (line.empty() || line.front() != '[') return std::nullopt;
  // The first ']' closes the name and the rest of the line is ignored: "[ Main ] x" gives "Main".
  // A line without ']' is no header and so does not end the section before it.
  size_t close = line.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  return Trim(line.substr(1, close - 1));
}

struct KeyLine {
  std::string_view Key, Value;
};

std::optional<KeyLine> KeyOf(std::string_view line) {
  std::string_view trimmed = Trim(line);
  if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '[') return std::nullopt;
  // The first '=' splits the line, so "a=b=c" has key "a" and value "b=c". A line without one is
  // not a key and is passed over by lookups.
  size_t equals = trimmed.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  return KeyLine{Trim(trimmed.substr(0, equals)), Trim(trimmed.substr(equals + 1))};
}

// Lines [begin, end) of the first section of that name.
struct SectionSpan {
  size_t Begin = 0, End = 0;
};

std::optional<SectionSpan> FindSection(const IniDocument& ini, std::string_view section) {
  for (size_t i = 0; i < ini.Lines.size(); ++i) {
    auto name = SectionOf(ini.Lines[i]);
    if (!name || !EqualIgnoringCase(*name, section)) continue;
    size_t end = i + 1;
    while (end < ini.Lines.size() && !SectionOf(ini.Lines[end])) ++end;
    return SectionSpan{i + 1, end};
  }
  return std::nullopt;
}

std::optional<size_t> FindKey(const IniDocument& ini, const SectionSpan& span,
                              std::string_view key) {
  for (size_t i = span.Begin; i < span.End; ++i) {
    auto entry = KeyOf(ini.Lines[i]);
    if (entry && EqualIgnoringCase(entry->Key, key)) return i;
  }
  return std::nullopt;
}

// The stored value of a key, without its enclosing quotes.
std::optional<std::string_view> RawValue(const IniDocument& ini, std::string_view section,
                                         std::string_view key) {
  auto span = FindSection(ini, section);
  if (!span) return std::nullopt;
  auto line = FindKey(ini, *span, key);
  if (!line) return std::nullopt;
  // KeyOf cannot come back empty here, because FindKey returns only lines it has already split.
  std::string_view value = KeyOf(ini.Lines[*line])->Value;
  // The length test keeps a lone quote from counting as both the opening and the closing one.
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
    value = value.substr(1, value.size() - 2);
  return value;
}

std::string StoredForm(std::string_view value) {
  if (value.find_first_of("\r\n") != std::string_view::npos) return {};
  // A value that trimming would change keeps its blanks inside quotes.
  const bool quote = !value.empty() && (Trim(value).size() != value.size() || value.front() == '"');
  if (!quote) return std::string(value);
  return '"' + std::string(value) + '"';
}

}  // namespace

IniDocument LoadIni(const std::string& path) {
  IniDocument ini;
  std::ifstream in(path, std::ios::binary);
  if (!in) return ini;
  std::string line;
  while (std::getline(in, line)) {
    // getline removes only the '\n', so files with CRLF ends leave a '\r' here. SaveIni then
    // writes plain '\n' ends.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    ini.Lines.push_back(std::move(line));
  }
  return ini;
}

bool SaveIni(const IniDocument& ini, const std::string& path) {
  std::string text;
  for (const std::string& line : ini.Lines) {
    text += line;
    text += '\n';
  }
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  // The error is not looked at; if the folder is still missing, the write below decides the
  // result.
  if (!folder.empty()) std::filesystem::create_directories(folder, error);
  return ReplaceFileContents(path, text).Ok();
}

std::string GetProfileString(const IniDocument& ini, std::string_view section, std::string_view key,
                             std::string_view fallback, size_t limit) {
  // The limit cuts the fallback as well as a stored value.
  std::string_view value = RawValue(ini, section, key).value_or(fallback);
  return std::string(value.substr(0, limit));
}

int32_t GetProfileInt(const IniDocument& ini, std::string_view section, std::string_view key,
                      int32_t fallback) {
  auto value = RawValue(ini, section, key);
  if (!value || value->empty()) return fallback;
  std::string_view text = *value;
  bool negative = false;
  if (text.front() == '-' || text.front() == '+') {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // One above the largest int32_t, 2147483648, is the magnitude of the smallest, so "-2147483648"
  // is read exactly while the same digits without a sign end at 2147483647.
  constexpr int64_t kLimit = int64_t(std::numeric_limits<int32_t>::max()) + 1;
  int64_t number = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    // Capping at each digit keeps the product far inside 64 bits however long the number is, and a
    // capped number stays capped.
    number = std::min<int64_t>(number * 10 + (c - '0'), kLimit);
  }
  if (negative) return int32_t(std::max<int64_t>(-number, std::numeric_limits<int32_t>::min()));
  return int32_t(std::min<int64_t>(number, std::numeric_limits<int32_t>::max()));
}

void WriteProfileString(IniDocument& ini, std::string_view section, std::string_view key,
                        std::string_view value) {
  std::string line = std::string(key) + '=' + StoredForm(value);
  auto span = FindSection(ini, section);
  if (!span) {
    // A blank line separates the new section from earlier text, unless the document is empty or
    // already ends with one.
    if (!ini.Lines.empty() && !Trim(ini.Lines.back()).empty()) ini.Lines.emplace_back();
    ini.Lines.push_back('[' + std::string(section) + ']');
    ini.Lines.push_back(std::move(line));
    return;
  }
  if (auto existing = FindKey(ini, *span, key)) {
    // The whole line is replaced, so the key takes the caller's spelling and any blanks around '='
    // go.
    ini.Lines[*existing] = std::move(line);
    return;
  }
  // After the section's last non-blank line, so a blank separator stays put.
  size_t at = span->End;
  while (at > span->Begin && Trim(ini.Lines[at - 1]).empty()) --at;
  // With Begin 1, End 3 and a blank line at 2, the new key goes in at 2 and the blank moves below
  // it. A section with no content takes the key right under its header.
  ini.Lines.insert(ini.Lines.begin() + ptrdiff_t(at), std::move(line));
}

void WriteIntSetting(IniDocument& ini, std::string_view section, std::string_view key,
                     int64_t value) {
  WriteProfileString(ini, section, key, std::to_string(value));
}

void WriteBoolSetting(IniDocument& ini, std::string_view section, std::string_view key,
                      bool value) {
  WriteProfileString(ini, section, key, value ? "1" : "0");
}

bool ReadBoolSetting(const IniDocument& ini, std::string_view section, std::string_view key,
                     bool fallback) {
  // A missing or empty value yields the fallback through its number. Text such as "yes" reads as 0
  // and "2" is not 1, so both are false.
  return GetProfileInt(ini, section, key, fallback ? 1 : 0) == 1;
}

}  // namespace zelto

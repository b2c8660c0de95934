// The profile reader and writer: lookups, numbers, in-place writes, and the
// atomic file replacement.
#include "app/ini.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app_test_support.h"

namespace zelto {
namespace {

using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

// Each string is one line of the file without its line end.
IniDocument Doc(std::initializer_list<std::string> lines) {
  return IniDocument{lines};
}

// Shared by the lookup tests and never written to. It holds one key twice and one section twice in
// different letter case. ExportDir stands only in the second of those sections, so finding it
// would mean that the search had gone on past the first.
const IniDocument kSample = Doc({
    "; comment line",
    "[Directory]",
    "ImportDir = /data/molecules  ",
    "Quoted=\"  two blanks  \"",
    "ImportDir=/second/one/loses",
    "NoEquals line",
    "",
    "[directory]",
    "ExportDir=/from/second/section",
    "[Default]",
    "Cylinder ASCFile=/t/cyl.asc",
    "Empty=",
});

struct StringCase {
  const char* Section;
  const char* Key;
  // Counts the characters returned: 5 gives "/data", with no place taken by a terminator.
  size_t Limit;
  const char* Expected;
};

TEST(IniRead, StringsFollowTheProfileRules) {
  const StringCase cases[] = {
      {"Directory", "ImportDir", 100, "/data/molecules"},  // blanks trimmed, first key wins
      {"DIRECTORY", "importdir", 100, "/data/molecules"},  // names ignore case
      {"Directory", "Quoted", 100, "  two blanks  "},      // one pair of quotes removed
      {"Directory", "ExportDir", 100, "<none>"},           // only the first section counts
      {"Default", "Cylinder ASCFile", 100, "/t/cyl.asc"},  // inner blank in a key
      {"Default", "Empty", 100, ""},
      {"Default", "Missing", 100, "<none>"},
      {"Missing", "ImportDir", 100, "<none>"},
      {"Directory", "ImportDir", 5, "/data"},  // cut at the limit
      {"Directory", "NoEquals line", 100, "<none>"},
  };
  for (const StringCase& c : cases) {
    EXPECT_EQ(GetProfileString(kSample, c.Section, c.Key, "<none>", c.Limit), c.Expected)
        << c.Section << "/" << c.Key;
  }
}

// An empty value counts as absent and gives the fallback, while text without a leading number
// gives 0. Numbers too large for 32 bits stop at the nearest limit instead of wrapping. The lowest
// one is written as a subtraction because 2147483648 does not fit in an int.
TEST(IniRead, IntegersTakeTheLeadingNumber) {
  struct Case {
    const char* Value;  // null: key absent
    int32_t Expected;
  };
  const Case cases[] = {
      {"42", 42},
      {"  7  ", 7},
      {"+15", 15},
      {"-5", -5},
      {"12abc", 12},
      {"abc", 0},
      {"", 99},
      {nullptr, 99},
      {"99999999999", 2147483647},
      {"-99999999999", -2147483647 - 1},
      {"1.5", 1},
  };
  for (const Case& c : cases) {
    IniDocument ini = c.Value ? Doc({"[S]", std::string("K=") + c.Value}) : Doc({"[S]"});
    EXPECT_EQ(GetProfileInt(ini, "S", "K", 99), c.Expected) << (c.Value ? c.Value : "absent");
  }
}

// The value is compared as text, so "01" is false although it would read as the integer 1. The
// fallback in the loop is true, so each false must come from the value itself.
TEST(IniRead, BooleansAreTrueOnlyForOne) {
  const std::pair<const char*, bool> cases[] = {
      {"1", true}, {"0", false}, {"2", false}, {"yes", false}, {"01", true}};
  for (auto [value, expected] : cases)
    EXPECT_EQ(ReadBoolSetting(Doc({"[S]", std::string("B=") + value}), "S", "B", true), expected)
        << value;
  // Without the key the fallback is returned, whichever it is.
  EXPECT_TRUE(ReadBoolSetting(Doc({}), "S", "B", true));
  EXPECT_FALSE(ReadBoolSetting(Doc({}), "S", "B", false));
}

// A replaced line takes the key as the caller spells it, so "y=2" becomes "Y=20", while the header
// "[A]" keeps its spelling although it was found as "a". A new section gets a blank line before
// it.
TEST(IniWrite, ReplacesInPlaceAppendsAndKeepsTheRest) {
  IniDocument ini = Doc({"; keep me", "[A]", "x=1", "y=2", "", "[B]", "z=3"});
  WriteProfileString(ini, "a", "Y", "20");     // existing key, other letter case
  WriteProfileString(ini, "A", "w", "new");    // new key, before the blank separator
  WriteProfileString(ini, "C", "c", "third");  // new section at the end
  const std::vector<std::string> expected = {"; keep me", "[A]", "x=1", "Y=20", "w=new",  "",
                                             "[B]",       "z=3", "",    "[C]",  "c=third"};
  EXPECT_EQ(ini.Lines, expected);
}

// The reader trims blanks and removes one pair of quotes, so the writer has to protect such
// values: " leading" written bare would come back as "leading". Only the first equals sign
// separates key and value.
TEST(IniWrite, ValuesReadBackAsWritten) {
  const char* values[] = {
      "plain", "", " leading", "trailing ", "\"quoted\"", "in = side", "/path with blanks/x.asc"};
  for (const char* value : values) {
    IniDocument ini;
    WriteProfileString(ini, "S", "K", value);
    EXPECT_EQ(GetProfileString(ini, "S", "K", "<none>", 4095), value) << "[" << value << "]";
  }
}

TEST(IniWrite, ALineBreakCannotInjectKeys) {
  IniDocument ini;
  WriteProfileString(ini, "S", "K", "/dir\n[Variable]\nAtomBallStick=100");
  EXPECT_EQ(GetProfileString(ini, "S", "K", "<none>", 4095), "");
  EXPECT_EQ(GetProfileString(ini, "Variable", "AtomBallStick", "<none>", 4095), "<none>");
}

TEST(IniFile, SavesAtomicallyAndLoadsBack) {
  TempDir dir;
  const std::string path = dir / "sub/dir/zelto.ini";
  IniDocument ini;
  WriteIntSetting(ini, "Variable", "AtomBallStick", 55);
  WriteBoolSetting(ini, "Variable", "AtomCastShadow", false);
  ASSERT_TRUE(SaveIni(ini, path));  // creates the missing directories
  EXPECT_EQ(ReadFile(path), "[Variable]\nAtomBallStick=55\nAtomCastShadow=0\n");
  // Nothing but the file itself is left in its directory.
  int entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir / "sub/dir")) {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(entries, 1);
  // The fallback 0 differs from the stored 55, so a failed load cannot pass.
  EXPECT_EQ(GetProfileInt(LoadIni(path), "variable", "atomballstick", 0), 55);
}

// A carriage return left on the lines would end up in the section header and in the value.
TEST(IniFile, CrLfFilesReadLikeLfFiles) {
  TempDir dir;
  WriteFile(dir / "crlf.ini", "[S]\r\nK=value\r\n");
  EXPECT_EQ(GetProfileString(LoadIni(dir / "crlf.ini"), "S", "K", "", 100), "value");
}

// The save fails because of what stands at the target path, so the target must stay as it was and
// the directory around it must gain nothing.
TEST(IniFile, AFailedSaveLeavesNoTemporaryBehind) {
  TempDir dir;
  const std::string target = dir / "zelto.ini";
  std::filesystem::create_directory(target);  // a directory cannot be replaced by a file
  WriteFile(target + "/inside", "kept");
  IniDocument ini;
  WriteProfileString(ini, "S", "K", "new");
  EXPECT_FALSE(SaveIni(ini, target));
  EXPECT_EQ(ReadFile(target + "/inside"), "kept");
  std::vector<std::string> names;
  // Lists the directory that holds the target, where a leftover would show up as a second name.
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
    names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"zelto.ini"});
  // A file in place of the directory: the directory cannot be made.
  WriteFile(dir / "plain", "x");
  EXPECT_FALSE(SaveIni(ini, dir / "plain/zelto.ini"));
}

// Loading reports no error. A path that cannot be read gives no lines, and each later lookup then
// returns its fallback.
TEST(IniFile, MissingFileIsAnEmptyDocument) {
  TempDir dir;
  EXPECT_TRUE(LoadIni(dir / "none.ini").Lines.empty());
  EXPECT_TRUE(LoadIni(dir.Path()).Lines.empty());  // a directory reads as nothing
}

}  // namespace
}  // namespace zelto

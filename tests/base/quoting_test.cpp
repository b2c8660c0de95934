// The names in messages: shown as they are, or quoted as the shell would,
// and read back by bash as the very bytes they came from.
#include "base/quoting.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "support/programs.h"

namespace zelto {
namespace {

TEST(Quoting, PlainNamesAreShownAsTheyAreAndOthersAsTheShellQuotesThem) {
  struct Case {
    std::string Name, Quoted, Bare;
  };
  const std::vector<Case> cases = {
      {"1ubq.pdb", "\"1ubq.pdb\"", "1ubq.pdb"},
      {"with space's.pdb", "\"with space's.pdb\"", "with space's.pdb"},
      {"Ångström ü.pdb", "\"Ångström ü.pdb\"", "Ångström ü.pdb"},
      {"a\nb.pdb", "'a'$'\\n''b.pdb'", "'a'$'\\n''b.pdb'"},
      {"\x1b[31mred.pdb", "$'\\x1b''[31mred.pdb'", "$'\\x1b''[31mred.pdb'"},
      {"it's\tx", "'it'\\''s'$'\\t''x'", "'it'\\''s'$'\\t''x'"},
      {"cr\r", "'cr'$'\\r'", "'cr'$'\\r'"},
      {"del\x7f", "'del'$'\\x7f'", "'del'$'\\x7f'"},
      // A C1 control (CSI), a byte that is no UTF-8, a direction override.
      {"\xc2\x9b"
       "2J",
       "$'\\xc2\\x9b''2J'", "$'\\xc2\\x9b''2J'"},
      {"bad\xff.pdb", "'bad'$'\\xff''.pdb'", "'bad'$'\\xff''.pdb'"},
      {"evil\xe2\x80\xae"
       "fdp.exe",
       "'evil'$'\\xe2\\x80\\xae''fdp.exe'", "'evil'$'\\xe2\\x80\\xae''fdp.exe'"},
      // An overlong slash and a cut sequence are no UTF-8 either.
      {"\xc0\xaf", "$'\\xc0\\xaf'", "$'\\xc0\\xaf'"},
      {"cut\xe2\x80", "'cut'$'\\xe2\\x80'", "'cut'$'\\xe2\\x80'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(QuotedName(c.Name), c.Quoted);
    EXPECT_EQ(BareName(c.Name), c.Bare);
    EXPECT_EQ(NeedsShellQuoting(c.Name), c.Bare != c.Name);
  }
  EXPECT_EQ(ShellQuoted(""), "''");
  EXPECT_EQ(PrintableText("token \x1b[2J\nnext"), "token \\x1b[2J\\nnext");
}

// bash turns the quoted text back into the name, byte for byte, for names
// of every byte but NUL (which no file name holds).
TEST(Quoting, BashReadsTheQuotedFormBackAsTheName) {
  std::mt19937 random(26);
  std::string script;
  std::vector<std::string> names;
  for (int i = 0; i < 200; ++i) {
    std::string name;
    const int length = 1 + int(random() % 12);
    for (int k = 0; k < length; ++k) name.push_back(char(1 + random() % 255));
    names.push_back(name);
    // One name a line, its bytes in hexadecimal, for the comparison below.
    script += "printf %s " + ShellQuoted(name) + " | od -An -v -tx1 | tr -d ' \\n'; echo\n";
  }
  test_files::TempDir dir;
  test_files::WriteFile(dir / "names.sh", script);
  const test_files::RunResult run = test_files::RunProgram({"bash", dir / "names.sh"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  const std::vector<std::string> lines = test_files::Lines(run.Out);
  ASSERT_EQ(lines.size(), names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    std::string hex;
    for (const char c : names[i]) {
      static constexpr char kHex[] = "0123456789abcdef";
      hex += kHex[static_cast<unsigned char>(c) >> 4];
      hex += kHex[static_cast<unsigned char>(c) & 0xF];
    }
    EXPECT_EQ(lines[i], hex) << ShellQuoted(names[i]);
  }
}

}  // namespace
}  // namespace zelto

// The desktop entry and the file types it opens: a file manager passes the
// chosen files (%F), the entry is valid for desktop-file-validate, and
// every extension the readers take, plain or gzip-compressed, is a type
// of data/zelto-mime.xml (as update-mime-database reads it) that the entry
// names.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

#include "app_test_support.h"
#include "model/formats.h"
#include "support/programs.h"

namespace zelto {
namespace {

using testing_support::ReadFile;
using testing_support::TempDir;

const std::string kDesktopEntry = ZELTO_SOURCE_ROOT "/data/zelto.desktop";
const std::string kMimeTypes = ZELTO_SOURCE_ROOT "/data/zelto-mime.xml";

// The value of `key` in the entry, empty when it has none.
std::string EntryValue(const std::string& entry, const std::string& key) {
  std::istringstream in(entry);
  for (std::string line; std::getline(in, line);)
    if (line.starts_with(key + "=")) return line.substr(key.size() + 1);
  return {};
}

std::set<std::string> Split(const std::string& list, char separator) {
  std::set<std::string> items;
  std::istringstream in(list);
  for (std::string item; std::getline(in, item, separator);)
    if (!item.empty()) items.insert(item);
  return items;
}

TEST(DesktopEntry, IsValidAndOpensTheChosenFiles) {
  const std::string entry = ReadFile(kDesktopEntry);
  EXPECT_EQ(EntryValue(entry, "Exec"), "zelto %F");
  const test_files::CommandOutput validated =
      test_files::RunCommand("desktop-file-validate '" + kDesktopEntry + "'");
  ASSERT_NE(validated.Status, 127)
      << "desktop-file-validate is missing: run scripts/install-deps test";
  EXPECT_EQ(validated.Status, 0) << validated.Text;
  EXPECT_EQ(validated.Text, "");
}

TEST(DesktopEntry, NamesATypeForEveryExtensionTheReadersTake) {
  TempDir dir;
  std::filesystem::create_directories(dir / "mime/packages");
  std::filesystem::copy_file(kMimeTypes, dir / "mime/packages/zelto.xml");
  const test_files::CommandOutput made =
      test_files::RunCommand("update-mime-database '" + dir / "mime" + "'");
  ASSERT_EQ(made.Status, 0) << made.Text;
  // globs2 lines: "weight:type:pattern".
  std::map<std::string, std::string> typeOfGlob;
  std::istringstream globs(ReadFile(dir / "mime/globs2"));
  for (std::string line; std::getline(globs, line);) {
    if (line.starts_with("#")) continue;
    const size_t first = line.find(':'), second = line.find(':', first + 1);
    if (second == std::string::npos) continue;
    typeOfGlob[line.substr(second + 1)] = line.substr(first + 1, second - first - 1);
  }
  const std::set<std::string> opened = Split(EntryValue(ReadFile(kDesktopEntry), "MimeType"), ';');
  std::set<std::string> used;
  for (const InputFormat& format : InputFormats()) {
    std::vector<std::string_view> extensions = format.Extensions;
    extensions.insert(extensions.end(), format.SharedExtensions.begin(),
                      format.SharedExtensions.end());
    for (std::string_view extension : extensions)
      for (const std::string& glob :
           {std::string("*").append(extension), std::string("*").append(extension).append(".gz")}) {
        const auto type = typeOfGlob.find(glob);
        ASSERT_NE(type, typeOfGlob.end()) << glob << " has no type";
        EXPECT_TRUE(opened.contains(type->second)) << type->second << " of " << glob;
        used.insert(type->second);
      }
  }
  EXPECT_EQ(opened, used) << "the entry names only the types of what is read";
}

}  // namespace
}  // namespace zelto

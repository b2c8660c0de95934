/*
 * Turns semicolon-separated pattern lists into Qt name filters and maps a dialog's selected filter
 * back to its position. QtNameFilters builds one entry per filter, with the patterns passing
 * through CaselessGlob. FilterIndexOf has to be given that same list, in the same order, for its
 * result to match the original filters.
 */
#include "desktop/file_filters.h"

#include <cctype>

namespace zelto {

QString CaselessGlob(const std::string& pattern) {
  // Expanding letters inside an existing bracket would nest brackets and break the glob.
  if (pattern.find('[') != std::string::npos) return QString::fromStdString(pattern);
  std::string glob;
  for (const char c : pattern) {
    const auto u = static_cast<unsigned char>(c);
    if (std::isalpha(u)) {
      glob += '[';
      glob += static_cast<char>(std::tolower(u));
      glob += static_cast<char>(std::toupper(u));
      glob += ']';
    } else {
      glob += c;
    }
  }
  return QString::fromStdString(glob);
}

QString QtNameFilter(const FileFilter& filter) {
  QStringList globs;
  size_t start = 0;
  // For "*.PDB;*.ENT" (11 characters) the pieces start at 0 and 6, then start becomes 12 and the
  // loop ends. Empty pieces are dropped.
  while (start <= filter.Patterns.size()) {
    size_t end = filter.Patterns.find(';', start);
    if (end == std::string::npos) end = filter.Patterns.size();
    const std::string one = filter.Patterns.substr(start, end - start);
    if (!one.empty()) globs << CaselessGlob(one);
    start = end + 1;
  }
  return QString::fromStdString(filter.Description) + " (" + globs.join(' ') + ")";
}

QStringList QtNameFilters(const std::vector<FileFilter>& filters) {
  QStringList list;
  for (const FileFilter& f : filters) list << QtNameFilter(f);
  return list;
}

int FilterIndexOf(const QStringList& nameFilters, const QString& selected) {
  for (qsizetype i = 0; i < nameFilters.size(); ++i) {
    const QString& filter = nameFilters[i];
    // A dialog that hides the patterns reports only the description.
    const QString description = filter.left(filter.lastIndexOf(" ("));
    if (selected == filter || selected == description) return int(i) + 1;
  }
  return 1;
}

}  // namespace zelto

// The build tree's file of key=value lines.
#include "base/build_tree.h"

#include <fstream>

namespace zelto {

std::string BuildTreeValue(const std::string& executableDirectory, std::string_view key) {
  if (executableDirectory.empty()) return {};
  std::ifstream file(executableDirectory + "/" + kBuildTreeFileName);
  for (std::string line; std::getline(file, line);) {
    if (line.size() > key.size() && line.compare(0, key.size(), key) == 0 &&
        line[key.size()] == '=')
      return line.substr(key.size() + 1);
  }
  return {};
}

}  // namespace zelto

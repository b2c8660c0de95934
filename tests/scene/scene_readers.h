// The independent readers of glTF and OBJ scenes the tests run: the Khronos
// glTF-Validator and three.js's GLTFLoader (npm packages in tools/node,
// installed by scripts/install-deps), Blender and assimp.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/programs.h"
#include "support/test_files.h"

namespace zelto::test {

inline const std::string kNodeTools = ZELTO_SOURCE_ROOT "/tools/node";

inline std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Empty when the npm readers are installed, else what to run.
inline std::string MissingNodeReaders() {
  if (!std::filesystem::exists(kNodeTools + "/node_modules/gltf-validator") ||
      !std::filesystem::exists(kNodeTools + "/node_modules/three"))
    return "the npm readers are not installed: run scripts/install-deps test";
  return {};
}

inline test_files::CommandOutput RunNodeTool(const std::string& script,
                                             const std::vector<std::string>& arguments) {
  // Appended piece by piece: g++ 12 misreports "literal" + string here.
  std::string command = "node ";
  command += Quoted(kNodeTools + "/" + script);
  for (const std::string& argument : arguments) {
    command += ' ';
    command += Quoted(argument);
  }
  return test_files::RunCommand(command);
}

// "key value..." lines as key -> the rest of the line.
inline std::map<std::string, std::string> KeyedLines(const std::string& text) {
  std::map<std::string, std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    const size_t space = line.find(' ');
    if (space != std::string::npos) lines[line.substr(0, space)] = line.substr(space + 1);
  }
  return lines;
}

inline long KeyedNumber(const std::map<std::string, std::string>& lines, const std::string& key) {
  const auto at = lines.find(key);
  return at == lines.end() ? -1 : std::strtol(at->second.c_str(), nullptr, 10);
}

inline std::vector<double> KeyedReals(const std::map<std::string, std::string>& lines,
                                      const std::string& key) {
  std::vector<double> values;
  const auto at = lines.find(key);
  if (at == lines.end()) return values;
  std::istringstream in(at->second);
  for (double value; in >> value;) values.push_back(value);
  return values;
}

}  // namespace zelto::test

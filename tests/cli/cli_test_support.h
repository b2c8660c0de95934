// Helpers of the converter tests: running the converter, reading .3DS
// files back with the independent readers (lib3ds's 3dsdump, assimp), and
// a large input with the temporary its export writes, for the tests that
// stop or kill a conversion.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/programs.h"
#include "support/test_files.h"

namespace zelto::cli_testing {

using zelto::test_files::kCorpus;
using zelto::test_files::kExamples;
using zelto::test_files::kTemplates;
using zelto::test_files::Lines;
using zelto::test_files::ProgramStreams;
using zelto::test_files::ReadFile;
using zelto::test_files::RunProgram;
using zelto::test_files::RunResult;
using zelto::test_files::StartProgram;
using zelto::test_files::TempDir;
using zelto::test_files::WaitForProgram;
using zelto::test_files::WriteFile;

inline RunResult Convert(const std::vector<std::string>& arguments,
                         const std::string& directory = "") {
  std::vector<std::string> argv{ZELTO_CONVERT_PATH};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return RunProgram(argv, directory);
}

// Runs the converter with its standard error on a terminal; what it wrote there.
inline RunResult ConvertOnTerminal(const std::vector<std::string>& arguments) {
  RunResult result;
  int terminal = -1, side = -1;
  if (::openpty(&terminal, &side, nullptr, nullptr, nullptr) != 0) return result;
  ::fcntl(terminal, F_SETFD, FD_CLOEXEC);  // the program gets only its own side
  std::vector<std::string> argv{ZELTO_CONVERT_PATH};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  const pid_t pid = StartProgram(argv, "", {-1, -1, side});
  ::close(side);
  if (pid > 0) {
    // The terminal reports an error once the program has closed its side.
    char buffer[4096];
    for (;;) {
      pollfd ready{terminal, POLLIN, 0};
      if (::poll(&ready, 1, 60000) <= 0) break;
      const ssize_t got = ::read(terminal, buffer, sizeof buffer);
      if (got <= 0) break;
      result.Err.append(buffer, size_t(got));
    }
    result.Status = WaitForProgram(pid);
  }
  ::close(terminal);
  return result;
}

// How many objects of each kind ("Atom", "Bond", "Spot") lib3ds finds in
// the file's chunk structure (the names of named-object chunks; material
// names are not objects).
inline std::map<std::string, int> ObjectKinds3ds(const std::string& path) {
  std::map<std::string, int> kinds;
  const RunResult dump = RunProgram({"3dsdump", "-s", path});
  std::string previous;
  for (const std::string& line : Lines(dump.Out)) {
    const bool objectName = previous.find("LIB3DS_NAMED_OBJECT ") != std::string::npos;
    previous = line;
    const size_t at = line.find("NAME=");
    if (at == std::string::npos || !objectName) continue;
    std::string name = line.substr(at + 5);
    while (!name.empty() && std::isdigit(static_cast<unsigned char>(name.back()))) name.pop_back();
    ++kinds[name];
  }
  if (dump.Status != 0) kinds["(3dsdump failed)"] = 1;
  return kinds;
}

// One mesh as lib3ds reads it: its points and the material of its faces.
struct Mesh3ds {
  std::vector<std::array<double, 3>> Points;
  std::vector<std::string> FaceMaterials;

  std::array<double, 3> Centre() const {
    std::array<double, 3> sum{};
    for (const auto& p : Points)
      for (int i = 0; i < 3; ++i) sum[i] += p[i];
    for (double& s : sum) s /= Points.empty() ? 1 : double(Points.size());
    return sum;
  }
  // The largest distance of a point from the centre.
  double Radius() const {
    const auto c = Centre();
    double largest = 0;
    for (const auto& p : Points) {
      double s = 0;
      for (int i = 0; i < 3; ++i) s += (p[i] - c[i]) * (p[i] - c[i]);
      largest = std::max(largest, std::sqrt(s));
    }
    return largest;
  }
};

// Every mesh of the file by name, from `3dsdump -t` (small files only: it
// prints every point and face).
inline std::map<std::string, Mesh3ds> Meshes3ds(const std::string& path) {
  std::map<std::string, Mesh3ds> meshes;
  const RunResult dump = RunProgram({"3dsdump", "-t", path});
  Mesh3ds* mesh = nullptr;
  enum { None, Points, Faces } section = None;
  for (const std::string& line : Lines(dump.Out)) {
    if (line.starts_with("  ") && !line.starts_with("   ") &&
        line.find(" vertices=") != std::string::npos) {
      mesh = &meshes[line.substr(2, line.find(' ', 2) - 2)];
      section = None;
    } else if (line == "  point list:") {
      section = Points;
    } else if (line == "  facelist:") {
      section = Faces;
    } else if (mesh && line.starts_with("    ")) {
      std::istringstream in(line);
      if (section == Points) {
        std::array<double, 3> p{};
        if (in >> p[0] >> p[1] >> p[2]) mesh->Points.push_back(p);
      } else if (section == Faces) {
        const size_t at = line.find("material:\"");
        if (at != std::string::npos) {
          const size_t end = line.find('"', at + 10);
          mesh->FaceMaterials.push_back(line.substr(at + 10, end - at - 10));
        }
      }
    } else if (!line.starts_with("    ")) {
      section = None;
    }
  }
  return meshes;
}

// A count from `assimp info` ("Meshes", "Lights"); -1 when assimp cannot read
// the file or does not print it.
inline std::map<std::string, int> AssimpCounts(const std::string& path) {
  std::map<std::string, int> counts;
  const RunResult info = RunProgram({"assimp", "info", path});
  if (info.Status != 0) return counts;
  for (const std::string& line : Lines(info.Out)) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos || line.starts_with(" ")) continue;
    const std::string key = line.substr(0, colon);
    const std::string value = line.substr(colon + 1);
    char* end = nullptr;
    const long number = std::strtol(value.c_str(), &end, 10);
    if (end != value.c_str()) counts[key] = int(number);
  }
  return counts;
}

// Objects of an .ASC scene by the kind in their name ("Sphere", "cylind",
// "Light", "Camera").
inline std::map<std::string, int> ObjectKindsAsc(const std::string& path) {
  std::map<std::string, int> kinds;
  std::ifstream in(path, std::ios::binary);
  const std::string lead = "Named object: \"";
  for (std::string line; std::getline(in, line);) {
    if (!line.starts_with(lead)) continue;
    std::string name = line.substr(lead.size());
    while (!name.empty() && (name.back() == '\r' || name.back() == '"')) name.pop_back();
    while (!name.empty() && std::isdigit(static_cast<unsigned char>(name.back()))) name.pop_back();
    ++kinds[name];
  }
  return kinds;
}

// `text` with every `from` replaced by `to`.
inline std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// A protein of the corpus repeated on a grid, far enough apart that no bond
// joins two copies: large enough that writing its scene takes a while.
std::string TiledProtein(const std::string& path, int copies) {
  std::ifstream in(kCorpus + "/pdb/1ubq.pdb");
  std::vector<std::string> atoms;
  for (std::string line; std::getline(in, line);)
    if (line.starts_with("ATOM  ") && line.size() >= 54) atoms.push_back(line);
  EXPECT_FALSE(atoms.empty());
  std::ofstream out(path);
  int serial = 1;
  for (int copy = 0; copy < copies; ++copy) {
    const double shift[3] = {50.0 * (copy % 5), 50.0 * (copy / 5 % 5), 50.0 * (copy / 25)};
    for (const std::string& line : atoms) {
      char place[32];
      std::snprintf(
          place, sizeof place, "%8.3f%8.3f%8.3f", std::stod(line.substr(30, 8)) + shift[0],
          std::stod(line.substr(38, 8)) + shift[1], std::stod(line.substr(46, 8)) + shift[2]);
      char number[8];
      std::snprintf(number, sizeof number, "%5d", serial++ % 100000);
      out << line.substr(0, 6) << number << line.substr(11, 19) << place << line.substr(54) << "\n";
    }
  }
  out << "END\n";
  return path;
}

// The temporary an export is writing in `folder`, once it holds data.
std::string GrowingTemporary(const std::string& folder, pid_t pid) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (std::chrono::steady_clock::now() < deadline) {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      std::error_code error;
      if (name.starts_with(".zelto-") && entry.file_size(error) > 0 && !error)
        return entry.path().string();
    }
    if (::waitpid(pid, nullptr, WNOHANG) == pid) return "";  // ended before it could be seen
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return "";
}

}  // namespace zelto::cli_testing

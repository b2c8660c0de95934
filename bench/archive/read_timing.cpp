// Times reading molecule files as the loader reads them, for
// bench/archive/bench.sh: for each FORMAT:FILE argument, the best wall time
// of RUNS reads by the format's reader alone (open, read, close; no bond
// perception, which is the same work whatever the format), and the atoms
// read. One line per file: "FILE SECONDS ATOMS".
//
//   read_timing RUNS FORMAT:FILE...      (FORMAT: a --format name, "pdb")
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "model/formats.h"
#include "model/load.h"

namespace {

struct Timing {
  double Seconds = 0;
  int32_t Atoms = 0;
  bool Ok = false;
};

Timing ReadOnce(const zelto::InputFormat& format, const std::string& path) {
  zelto::Model model;
  zelto::TypeTable types;
  zelto::InputScanner input;
  zelto::CollectingMessages messages;
  zelto::LoadReport report;
  const auto start = std::chrono::steady_clock::now();
  bool ok = zelto::OpenInput(input, path);
  ok = ok && zelto::RunReader(format.Code, input, model, types, messages, report) &&
       zelto::VerifyRest(input);
  zelto::CloseInput(input);
  const auto end = std::chrono::steady_clock::now();
  return {std::chrono::duration<double>(end - start).count(), model.AtomCount, ok};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: read_timing RUNS FORMAT:FILE...\n");
    return 2;
  }
  const int runs = std::atoi(argv[1]);
  for (int i = 2; i < argc; ++i) {
    const std::string argument = argv[i];
    const size_t colon = argument.find(':');
    const zelto::InputFormat* format =
        colon == std::string::npos ? nullptr : zelto::InputFormatNamed(argument.substr(0, colon));
    if (!format) {
      std::fprintf(stderr, "read_timing: %s: give FORMAT:FILE\n", argument.c_str());
      return 2;
    }
    const std::string path = argument.substr(colon + 1);
    Timing best;
    for (int run = 0; run < runs; ++run) {
      const Timing t = ReadOnce(*format, path);
      if (!t.Ok) {
        std::fprintf(stderr, "read_timing: %s cannot be read as %s\n", path.c_str(),
                     std::string(format->Title).c_str());
        return 1;
      }
      if (run == 0 || t.Seconds < best.Seconds) best = t;
    }
    std::printf("%s %.4f %d\n", path.c_str(), best.Seconds, best.Atoms);
  }
  return 0;
}

// Loading speed: large PDB files made by tiling a corpus protein on a grid,
// loaded end to end (read, perceive, centre), and a CONECT-heavy file that
// keeps its file bonds.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/threads.h"
#include "model/readers.h"
#include "view/loading.h"

namespace zelto {
namespace {

// Binary mode keeps line endings and byte counts as they are on disk. A file that cannot be opened
// gives an empty string, not an error.
std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string CorpusPath(const char* relative) {
  return std::string(ZELTO_SOURCE_ROOT "/tests/data/corpus/") + relative;
}

struct Record {
  std::string head;  // columns 1-30 without the serial (record name, name, residue)
  double x, y, z;
  std::string tail;  // columns 55 on
};

// Stops at the first line starting with END, which includes ENDMDL, so only the first model of a
// multi-model file is taken.
std::vector<Record> CoordinateRecords(const std::string& text) {
  std::vector<Record> out;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("END", 0) == 0) break;
    if (line.rfind("ATOM", 0) != 0 && line.rfind("HETATM", 0) != 0) continue;
    // Padding to 80 columns lets the fixed-column cuts below succeed on short lines. Longer lines
    // keep their length. A blank coordinate field still makes std::stod throw.
    line.resize(std::max<size_t>(line.size(), 80), ' ');
    out.push_back({line.substr(0, 30), std::stod(line.substr(30, 8)), std::stod(line.substr(38, 8)),
                   std::stod(line.substr(46, 8)), line.substr(54)});
  }
  return out;
}

// Copies of the records on a cubic grid, `spacing` Angstrom apart, until
// `atoms` atoms are written. Serials run 1 to 99999 and start over, as
// writers do past five digits.
std::string TiledPdb(const std::vector<Record>& records, size_t atoms, double spacing) {
  // Rounds up, so the last tile may be partial: 250 atoms from 100 records need 3 tiles. The
  // records must not be empty, as their count is the divisor here and in the loop.
  const size_t tiles = (atoms + records.size() - 1) / records.size();
  // Finds the smallest cube that holds all tiles, in integers to avoid cube-root rounding: 3 tiles
  // give side 2.
  size_t side = 1;
  while (side * side * side < tiles) ++side;
  std::string text;
  // Each line is 6 + 5 + 19 + 24 + 26 = 80 characters plus the newline; the spare 16 bytes cover
  // the END line.
  text.reserve(atoms * 81 + 16);
  char line[128];
  for (size_t n = 0; n < atoms; ++n) {
    const size_t tile = n / records.size();
    const Record& r = records[n % records.size()];
    // The tile number is read as base-`side` digits, x fastest. With side 3 and spacing 50, tile 7
    // lands at (50, 100, 0).
    const double ox = spacing * (tile % side), oy = spacing * (tile / side % side),
                 oz = spacing * (tile / side / side);
    // The head still carries the source serial in characters 6 to 10, so it is printed in two
    // pieces around the new one. The modulo keeps serials to five digits, which holds the later
    // columns in place: n = 99998 prints 99999 and n = 99999 prints 1.
    std::snprintf(line, sizeof line, "%.6s%5zu%.19s%8.3f%8.3f%8.3f%.26s\n", r.head.c_str(),
                  n % 99999 + 1, r.head.c_str() + 11, r.x + ox, r.y + oy, r.z + oz, r.tail.c_str());
    text += line;
  }
  return text + "END\n";
}

// A ligand with CONECT records from both ends, tiled with serials kept unique.
std::string TiledLigand(const std::string& text, size_t atoms) {
  const std::vector<Record> records = CoordinateRecords(text);
  std::vector<std::vector<int>> conect;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("CONECT", 0) != 0) continue;
    std::vector<int> serials;
    // Serials sit in five-character fields after the record name. Blank fields are skipped because
    // std::stoi throws on them.
    for (size_t col = 6; col + 5 <= line.size(); col += 5) {
      const std::string field = line.substr(col, 5);
      if (field.find_first_not_of(' ') != std::string::npos) serials.push_back(std::stoi(field));
    }
    conect.push_back(serials);
  }
  // Rounds down, so that no CONECT record points at an atom left out of a partial copy. The file
  // may therefore hold fewer atoms than asked for.
  const size_t tiles = atoms / records.size();
  std::string out;
  char buf[128];
  for (size_t t = 0; t < tiles; ++t) {
    // Layers of 40 by 40 copies, 12 Angstrom apart: copy 1641 goes to (12, 12, 12).
    const double ox = 12.0 * (t % 40), oy = 12.0 * (t / 40 % 40), oz = 12.0 * (t / 1600);
    const size_t base = t * records.size();
    for (size_t i = 0; i < records.size(); ++i) {
      const Record& r = records[i];
      std::snprintf(buf, sizeof buf, "%.6s%5zu%.19s%8.3f%8.3f%8.3f%.26s\n", r.head.c_str(),
                    base + i + 1, r.head.c_str() + 11, r.x + ox, r.y + oy, r.z + oz,
                    r.tail.c_str());
      out += buf;
    }
    for (const std::vector<int>& serials : conect) {
      out += "CONECT";
      for (int s : serials) {
        // With 10 records per copy, the third copy has base 20, so source serial 1 becomes 21,
        // matching the atom line written above.
        std::snprintf(buf, sizeof buf, "%5zu", base + s);
        out += buf;
      }
      out += "\n";
    }
  }
  return out + "END\n";
}

// Benchmark inputs live in temporary files for the whole run.
class TempFiles {
 public:
  ~TempFiles() {
    for (const auto& [name, path] : paths_) std::filesystem::remove(path);
  }
  // Calls `make` only the first time a name is asked for, so one name must stand for one content.
  // The returned reference stays valid as more files are added, since map entries do not move.
  const std::string& Get(const std::string& name, const std::function<std::string()>& make) {
    auto found = paths_.find(name);
    if (found != paths_.end()) return found->second;
    // The process id keeps benchmark runs going on at the same time from sharing files.
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("zelto-load-bench-" + std::to_string(getpid()) + "-" + name))
                                 .string();
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // its path is handed out.
    std::ofstream(path, std::ios::binary) << make();
    return paths_.emplace(name, path).first->second;
  }

 private:
  std::map<std::string, std::string> paths_;
};

// Built on first use and destroyed at normal program exit, which is when the files are removed.
TempFiles& Files() {
  static TempFiles files;
  return files;
}

// Every iteration starts from fresh objects, so their construction and destruction count towards
// the measured time.
void LoadFile(benchmark::State& state, const std::string& path) {
  const auto bytes = static_cast<int64_t>(std::filesystem::file_size(path));
  int64_t atoms = 0, bonds = 0;
  for (auto _ : state) {
    Model model;
    TypeTable types;
    ViewState view;
    InputScanner input;
    CollectingMessages messages;
    PrepareLoad(model, view);
    if (!LoadMolecule(model, types, view, input, messages, FormatPdb, path).Ok()) {
      state.SkipWithError("load failed");
      return;
    }
    atoms = model.AtomCount;
    bonds = model.BondCount;
    benchmark::DoNotOptimize(view.ModelRadius);
  }
  state.SetBytesProcessed(state.iterations() * bytes);
  state.counters["atoms"] = static_cast<double>(atoms);
  state.counters["bonds"] = static_cast<double>(bonds);
  // The library multiplies this by the iterations and divides by the time: 100,000 atoms loaded 10
  // times in 2 s show as 500,000 per second.
  state.counters["atoms/s"] =
      benchmark::Counter(static_cast<double>(atoms), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_LoadTiledProtein(benchmark::State& state) {
  const auto atoms = static_cast<size_t>(state.range(0));
  // The file is made before the timing loop, so generating it is not measured.
  const std::string& path = Files().Get("ubq-" + std::to_string(atoms) + ".pdb", [atoms] {
    return TiledPdb(CoordinateRecords(ReadWholeFile(CorpusPath("pdb/1ubq.pdb"))), atoms, 50.0);
  });
  LoadFile(state, path);
}
BENCHMARK(BM_LoadTiledProtein)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The reader alone, without perception and centring.
void BM_ReadTiledProtein(benchmark::State& state) {
  const auto atoms = static_cast<size_t>(state.range(0));
  // Same name and content as in BM_LoadTiledProtein, so a file of equal size is reused.
  const std::string& path = Files().Get("ubq-" + std::to_string(atoms) + ".pdb", [atoms] {
    return TiledPdb(CoordinateRecords(ReadWholeFile(CorpusPath("pdb/1ubq.pdb"))), atoms, 50.0);
  });
  const auto bytes = static_cast<int64_t>(std::filesystem::file_size(path));
  for (auto _ : state) {
    Model model;
    TypeTable types;
    InputScanner input;
    CollectingMessages messages;
    if (!OpenInput(input, path) || !RunReader(FormatPdb, input, model, types, messages)) {
      state.SkipWithError("read failed");
      return;
    }
    benchmark::DoNotOptimize(model.AtomCount);
  }
  state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_ReadTiledProtein)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The reader on the conversion's threads against the same reader on one
// thread, side by side in each iteration: the time is the threaded read's,
// `one_thread_ms` and `speedup` compare it with the read line by line.
void BM_ReadTiledProteinThreadsAgainstOne(benchmark::State& state) {
  const auto atoms = static_cast<size_t>(state.range(0));
  const std::string& path = Files().Get("ubq-" + std::to_string(atoms) + ".pdb", [atoms] {
    return TiledPdb(CoordinateRecords(ReadWholeFile(CorpusPath("pdb/1ubq.pdb"))), atoms, 50.0);
  });
  // Gives the seconds for opening and reading, or -1 if the read fails or the atom count is not
  // the one requested, so a threaded read that loses atoms cannot pass as a fast one.
  auto timedRead = [&](size_t threads) {
    Model model;
    TypeTable types;
    InputScanner input;
    CollectingMessages messages;
    LoadReport report;
    const auto start = std::chrono::steady_clock::now();
    const bool read = OpenInput(input, path) &&
                      ReadPdb(input, model, types, messages, report, PdbReading{threads});
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return read && model.AtomCount == int32_t(atoms) ? seconds : -1.0;
  };
  const size_t threads = ConversionThreads();
  double one = 0, many = 0;
  for (auto _ : state) {
    const double serial = timedRead(1), threaded = timedRead(threads);
    if (serial < 0 || threaded < 0) {
      state.SkipWithError("read failed");
      return;
    }
    one += serial;
    many += threaded;
    // Reports the threaded read alone; this needs UseManualTime in the registration below.
    state.SetIterationTime(threaded);
  }
  state.counters["threads"] = double(threads);
  state.counters["one_thread_ms"] = 1000.0 * one / double(state.iterations());
  // A ratio of totals, not a mean of ratios: 6 s against 1.5 s gives 4.
  state.counters["speedup"] = one / many;
}
BENCHMARK(BM_ReadTiledProteinThreadsAgainstOne)
    ->Arg(1000000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_LoadConectLigands(benchmark::State& state) {
  const auto atoms = static_cast<size_t>(state.range(0));
  const std::string& path = Files().Get("00t-" + std::to_string(atoms) + ".pdb", [atoms] {
    return TiledLigand(ReadWholeFile(CorpusPath("pdb/00T_ideal_het.pdb")), atoms);
  });
  LoadFile(state, path);
}
// Both sizes keep every serial within five digits, as TiledLigand needs.
BENCHMARK(BM_LoadConectLigands)->Arg(9990)->Arg(99990)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zelto

BENCHMARK_MAIN();

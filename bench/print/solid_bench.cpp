// Printable solid speed: the whole build (walk, sizing, level set, meshing,
// tidy-up) of 1UBQ in ball and stick at the default detail, and of 10,000
// and 100,000 atoms (1UBQ tiled) in spacefill, each on one core (TBB held
// to one thread) and on all cores. The default print of 100,000 atoms at
// 0.3 mm per Angstrom on one thread against all, in turns; the same solid
// as .3mf against .stl, in turns; its 3MF package made and deflated on one
// thread and on all, beside gzip and pigz packing the same text; and a
// 10,000,000-atom print over 1 m refused, beside one plain pass over its
// atoms. Beside each spacefill case runs OpenVDB's
// own sphere rasteriser, ParticlesToLevelSet, on the same spheres at the
// voxel size our build settled on, meshed by the same volumeToMesh: the
// library's own route, so "ratio" is our time over the peer's. Counters
// give the triangles, the detail used and the process's peak memory.
#include <benchmark/benchmark.h>
#include <openvdb/openvdb.h>
#include <openvdb/tools/ParticlesToLevelSet.h>
#include <openvdb/tools/VolumeToMesh.h>
#include <sys/resource.h>
#include <tbb/global_control.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/threads.h"
#include "model/scan.h"
#include "print/capsules.h"
#include "print/print_export.h"
#include "print/solid.h"
#include "print/stl_writer.h"
#include "print/threemf_writer.h"
#include "print/zip_writer.h"
#include "scene/describe.h"
#include "view/loading.h"

namespace zelto {
namespace {

// 1UBQ copied `copies` times on a grid 30 Angstrom apart, bonds and all.
struct Tiled {
  Model model;
  TypeTable types;
  ViewState view;
  SceneOptions scene;
  DisplayMode mode = DisplayNone;
  CollectingMessages messages;

  Tiled(int copies, int mode) : mode(DisplayMode(mode)) {
    Model source;
    InputScanner input;
    PrepareLoad(source, view);
    LoadMolecule(source, types, view, input, messages, FormatPdb,
                 std::string(ZELTO_SOURCE_ROOT) + "/tests/data/corpus/pdb/1ubq.pdb");
    const auto& atoms = source.CurrentMolecule->AtomList;
    // The atoms live in a deque: a bond's atoms are found by address.
    std::unordered_map<const Atom*, size_t> indexOf;
    for (size_t i = 0; i < atoms.size(); ++i) indexOf.emplace(&atoms[i], i);
    const int side = int(std::ceil(std::cbrt(double(copies))));
    constexpr int32_t kSpacing = 30 * kUnitsPerAngstrom;
    for (int copy = 0; copy < copies; ++copy) {
      const int32_t dx = (copy % side) * kSpacing, dy = (copy / side % side) * kSpacing,
                    dz = (copy / side / side) * kSpacing;
      const size_t first = model.CurrentMolecule ? model.CurrentMolecule->AtomList.size() : 0;
      for (const Atom& a : atoms) {
        Atom* b = NewAtom(model, messages);
        CopyAtomData(*b, a);
        b->X += dx, b->Y += dy, b->Z += dz;
        b->Flags = 0;
        FinishAtom(model, types, *b);
      }
      auto& list = model.CurrentMolecule->AtomList;
      for (const Bond& bond : source.CurrentMolecule->BondList)
        AddBond(model, list[first + indexOf.at(bond.First)], list[first + indexOf.at(bond.Second)],
                OrderSingle, messages);
    }
    ResetView(view);
  }
  Scene Described() const { return Describe(model, types, StyleOfView(mode, scene, view)); }
};

double PeakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;
}

// OpenVDB's sphere route at `voxel`: rasterise, mesh, count triangles.
size_t PeerSpheres(const std::vector<Capsule>& spheres, double voxel) {
  struct Particles {
    const std::vector<Capsule>* Items;
    using PosType = openvdb::Vec3R;
    size_t size() const { return Items->size(); }
    void getPos(size_t i, PosType& p) const {
      const Capsule& c = (*Items)[i];
      p = PosType(c.A[0], c.A[1], c.A[2]);
    }
    void getPosRad(size_t i, PosType& p, openvdb::Real& r) const {
      getPos(i, p);
      r = (*Items)[i].Radius;
    }
  } particles{&spheres};
  auto grid = openvdb::createLevelSet<openvdb::FloatGrid>(voxel, 3.0);
  openvdb::tools::ParticlesToLevelSet<openvdb::FloatGrid> raster(*grid);
  raster.setRmin(0.5);
  raster.rasterizeSpheres(particles);
  raster.finalize(true);
  std::vector<openvdb::Vec3s> points;
  std::vector<openvdb::Vec3I> triangles;
  std::vector<openvdb::Vec4I> quads;
  openvdb::tools::volumeToMesh(*grid, points, triangles, quads, 0.0, 0.0, true);
  return triangles.size() + 2 * quads.size();
}

void Solid(benchmark::State& state, int copies, int mode, uint64_t maxTriangles, bool oneCore,
           bool withPeer) {
  openvdb::initialize();
  std::unique_ptr<tbb::global_control> limit;
  if (oneCore)
    limit = std::make_unique<tbb::global_control>(tbb::global_control::max_allowed_parallelism, 1);
  Tiled molecule(copies, mode);
  PrintOptions print;
  print.KeepUnbonded = true;  // every copy counts, each a part of its own, as the peer's
  print.Parts = PrintParts::Separate;
  print.MaxTriangles = maxTriangles;
  SolidMesh mesh;
  SolidResult result;
  double ours = 0, peer = 0;
  size_t peerTriangles = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    // Described in every round, as each save describes it.
    result = BuildSolid(molecule.Described(), print, true, mesh);
    ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!result.Ok()) state.SkipWithError(result.Message.c_str());
    if (withPeer && result.Ok()) {
      state.PauseTiming();
      SizedCapsules sized = SizeForPrint(CollectShownItems(molecule.Described()), print);
      state.ResumeTiming();
      const auto peerStart = std::chrono::steady_clock::now();
      peerTriangles = PeerSpheres(sized.Items, result.Report.DetailMm);
      peer += std::chrono::duration<double>(std::chrono::steady_clock::now() - peerStart).count();
    }
  }
  state.counters["atoms"] = double(molecule.model.AtomCount);
  state.counters["triangles"] = double(mesh.Triangles.size());
  state.counters["detail_mm"] = result.Report.DetailMm;
  state.counters["ours_s"] = ours / double(state.iterations());
  if (withPeer) {
    state.counters["peer_s"] = peer / double(state.iterations());
    state.counters["peer_triangles"] = double(peerTriangles);
    state.counters["ratio"] = peer > 0 ? ours / peer : 0;
  }
  state.counters["peak_MB"] = PeakMegabytes();
}

double Seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The conversion's threads: all of them, or one (as ZELTO_THREADS=1 gives).
void UseThreads(bool one) {
  if (one)
    ::setenv("ZELTO_THREADS", "1", 1);
  else
    ::unsetenv("ZELTO_THREADS");
}

// The default print of 100,000 atoms (1UBQ tiled) at --print-scale 0.3 on
// one thread and on all, in turns within each iteration: "speedup" is the
// one-thread time over the all-threads time of the same solid.
void PrintAtScale(benchmark::State& state) {
  openvdb::initialize();
  Tiled molecule(154, DisplayBallStick);
  PrintOptions print;
  print.MmPerAngstrom = 0.3;
  SolidMesh one, all;
  SolidResult result;
  double oneCore = 0, allCores = 0;
  for (auto _ : state) {
    for (bool single : {true, false}) {
      UseThreads(single);
      std::unique_ptr<tbb::global_control> limit;
      if (single)
        limit =
            std::make_unique<tbb::global_control>(tbb::global_control::max_allowed_parallelism, 1);
      const double seconds = Seconds(
          [&] { result = BuildSolid(molecule.Described(), print, false, single ? one : all); });
      if (!result.Ok()) state.SkipWithError(result.Message.c_str());
      (single ? oneCore : allCores) += seconds;
    }
    UseThreads(false);
    if (one.Triangles != all.Triangles || one.Vertices != all.Vertices)
      state.SkipWithError("the solid differs between one thread and all");
  }
  const double n = double(state.iterations());
  state.counters["atoms"] = double(molecule.model.AtomCount);
  state.counters["triangles"] = double(all.Triangles.size());
  state.counters["detail_mm"] = result.Report.DetailMm;
  state.counters["one_core_s"] = oneCore / n;
  state.counters["all_cores_s"] = allCores / n;
  state.counters["speedup"] = allCores > 0 ? oneCore / allCores : 0;
  state.counters["pieces"] = double(result.Report.Pieces);
  state.counters["struts"] = double(result.Report.Struts);
  state.counters["threads"] = double(ConversionThreads());
  state.counters["peak_MB"] = PeakMegabytes();
}

// The same solid written as .stl and as .3mf (each export builds it), in
// turns: "ratio" is the 3MF time over the STL time.
void ThreeMfAgainstStl(benchmark::State& state, int copies, double scale) {
  openvdb::initialize();
  Tiled molecule(copies, DisplayBallStick);
  PrintOptions print;
  print.MmPerAngstrom = scale;
  const std::string folder = "/tmp/zelto-print-bench-" + std::to_string(::getpid());
  std::filesystem::create_directories(folder);
  double stl = 0, threeMf = 0;
  uintmax_t stlBytes = 0, threeMfBytes = 0;
  for (auto _ : state) {
    for (PrintFormat format : {PrintFormat::Stl, PrintFormat::ThreeMf}) {
      const std::string path = folder + (format == PrintFormat::Stl ? "/s.stl" : "/s.3mf");
      ExportResult written;
      const double seconds =
          Seconds([&] { written = ExportPrintable(path, format, molecule.Described(), print); });
      if (!written.Ok()) state.SkipWithError(written.Message.c_str());
      (format == PrintFormat::Stl ? stl : threeMf) += seconds;
      (format == PrintFormat::Stl ? stlBytes : threeMfBytes) = std::filesystem::file_size(path);
    }
  }
  std::filesystem::remove_all(folder);
  const double n = double(state.iterations());
  state.counters["stl_s"] = stl / n;
  state.counters["3mf_s"] = threeMf / n;
  state.counters["ratio"] = stl > 0 ? threeMf / stl : 0;
  state.counters["stl_MB"] = double(stlBytes) / (1 << 20);
  state.counters["3mf_MB"] = double(threeMfBytes) / (1 << 20);
}

// The 3MF package of the 100,000-atom print at 0.3 mm per Angstrom, from a
// solid built once, in turns: the model's text made and deflated into the
// package piece by piece (WriteZip), on one thread and on all; beside it
// the field's deflate at the same level packing the same text, already
// made, from a file: gzip -1 (one core) and pigz -1 on as many threads
// ("vs_gzip" and "vs_pigz" are our time over theirs); and the whole .3mf
// against the .stl of the same mesh ("3mf_vs_stl").
void ThreeMfPackage(benchmark::State& state) {
  openvdb::initialize();
  Tiled molecule(154, DisplayBallStick);
  PrintOptions print;
  print.MmPerAngstrom = 0.3;
  SolidMesh mesh;
  const SolidResult built = BuildSolid(molecule.Described(), print, true, mesh);
  if (!built.Ok()) {
    state.SkipWithError(built.Message.c_str());
    return;
  }
  const std::string folder = "/tmp/zelto-3mf-bench-" + std::to_string(::getpid());
  std::filesystem::create_directories(folder);
  const std::string text = folder + "/model.xml", packed = folder + "/packed";
  {
    const std::string whole = ThreeMfModel(mesh);
    std::FILE* out = std::fopen(text.c_str(), "wb");
    if (!out || std::fwrite(whole.data(), 1, whole.size(), out) != whole.size() ||
        std::fclose(out) != 0)
      state.SkipWithError("cannot write the model's text for the peers");
  }
  const bool havePigz = std::system("command -v pigz >/dev/null 2>&1") == 0;
  const std::string threads = std::to_string(ConversionThreads());
  auto peer = [&](const std::string& command) {
    return Seconds([&] {
      if (std::system((command + " -c '" + text + "' > '" + packed + "'").c_str()) != 0)
        state.SkipWithError(("failed: " + command).c_str());
    });
  };
  const ThreeMfModelText model(mesh);
  auto zip = [&] {
    std::FILE* out = std::fopen(packed.c_str(), "wb");
    const bool written =
        out && WriteZip(out, {{"3D/3dmodel.model", {}, model.Pieces(), [&](size_t i) {
                                 return model.Piece(i);
                               }}});
    if (!out || std::fclose(out) != 0 || !written) state.SkipWithError("WriteZip failed");
  };
  double zip1 = 0, zipAll = 0, gzip = 0, pigz = 0, stl = 0, threeMf = 0;
  uintmax_t zipBytes = 0, gzipBytes = 0;
  for (auto _ : state) {
    for (bool single : {true, false}) {
      UseThreads(single);
      (single ? zip1 : zipAll) += Seconds(zip);
      zipBytes = std::filesystem::file_size(packed);
    }
    UseThreads(false);
    gzip += peer("gzip -1");
    gzipBytes = std::filesystem::file_size(packed);
    if (havePigz) pigz += peer("pigz -1 -p " + threads);
    stl += Seconds([&] {
      if (!WriteStl(folder + "/s.stl", mesh).Ok()) state.SkipWithError("WriteStl failed");
    });
    threeMf += Seconds([&] {
      if (!Write3mf(folder + "/s.3mf", mesh).Ok()) state.SkipWithError("Write3mf failed");
    });
  }
  const uintmax_t textBytes = std::filesystem::file_size(text);
  std::filesystem::remove_all(folder);
  const double n = double(state.iterations());
  state.counters["triangles"] = double(mesh.Triangles.size());
  state.counters["text_MB"] = double(textBytes) / (1 << 20);
  state.counters["threads"] = double(ConversionThreads());
  state.counters["zip_1_s"] = zip1 / n;
  state.counters["zip_all_s"] = zipAll / n;
  state.counters["zip_speedup"] = zipAll > 0 ? zip1 / zipAll : 0;
  state.counters["gzip_s"] = gzip / n;
  state.counters["vs_gzip"] = gzip > 0 ? zip1 / gzip : 0;
  if (havePigz) {
    state.counters["pigz_s"] = pigz / n;
    state.counters["vs_pigz"] = pigz > 0 ? zipAll / pigz : 0;
  } else {
    state.SetLabel("pigz is not installed: no parallel peer");
  }
  state.counters["zip_MB"] = double(zipBytes) / (1 << 20);
  state.counters["gzip_MB"] = double(gzipBytes) / (1 << 20);
  state.counters["stl_s"] = stl / n;
  state.counters["3mf_s"] = threeMf / n;
  state.counters["3mf_vs_stl"] = stl > 0 ? threeMf / stl : 0;
}

// A print that will be refused, of 10,000,000 atoms (1UBQ tiled) over 1 m
// at 2 mm per Angstrom: the refusal's time (the scene described, as a save
// describes it, and the solid refused), beside one plain pass over the
// atoms (their bounding box), the least any answer could take.
void RefusedEarly(benchmark::State& state) {
  Tiled molecule(15385, DisplayBallStick);
  PrintOptions print;
  print.MmPerAngstrom = 2;
  SolidMesh mesh;
  SolidResult result;
  double described = 0, refused = 0, pass = 0;
  int32_t span = 0;
  for (auto _ : state) {
    Scene scene;
    described += Seconds([&] { scene = molecule.Described(); });
    refused += Seconds([&] { result = BuildSolid(scene, print, false, mesh); });
    if (result.Status != SolidStatus::TooLarge) state.SkipWithError("not refused for its size");
    pass += Seconds([&] {
      int32_t low = INT32_MAX, high = INT32_MIN;
      for (const Atom& a : molecule.model.CurrentMolecule->AtomList)
        low = std::min(low, a.X), high = std::max(high, a.X);
      span = high - low;
    });
  }
  benchmark::DoNotOptimize(span);
  const double n = double(state.iterations());
  state.counters["atoms"] = double(molecule.model.AtomCount);
  state.counters["describe_s"] = described / n;
  state.counters["refused_s"] = refused / n;
  state.counters["one_pass_s"] = pass / n;
  state.counters["ratio"] = pass > 0 ? refused / pass : 0;
  state.counters["with_describe_ratio"] = pass > 0 ? (described + refused) / pass : 0;
  state.counters["peak_MB"] = PeakMegabytes();
}

void Register() {
  struct Case {
    const char* Name;
    int Copies, Mode;
    uint64_t MaxTriangles;
    bool Peer;
  };
  // 100,000 atoms at 1 mm per Angstrom are 15 cm across: their surface
  // needs more than the default million triangles even at the coarsest
  // detail (the converter refuses that), so that case allows five million.
  const Case cases[] = {{"1UBQ_BallStick", 1, DisplayBallStick, 1'000'000, false},
                        {"10k_Spacefill", 15, DisplaySpacefill, 1'000'000, true},
                        {"100k_Spacefill", 152, DisplaySpacefill, 5'000'000, true}};
  for (const Case& c : cases)
    for (bool oneCore : {true, false}) {
      const std::string name = std::string(c.Name) + (oneCore ? "/OneCore" : "/AllCores");
      benchmark::RegisterBenchmark(name.c_str(), Solid, c.Copies, c.Mode, c.MaxTriangles, oneCore,
                                   c.Peer)
          ->Unit(benchmark::kSecond)
          ->UseRealTime()
          ->Iterations(1);
    }
  benchmark::RegisterBenchmark("100k_BallStick_Scale0.3/OneCoreAgainstAll", PrintAtScale)
      ->Unit(benchmark::kSecond)
      ->UseRealTime()
      ->Iterations(2);
  benchmark::RegisterBenchmark("1UBQ_3mfAgainstStl", ThreeMfAgainstStl, 1, 1.0)
      ->Unit(benchmark::kSecond)
      ->UseRealTime()
      ->Iterations(3);
  benchmark::RegisterBenchmark("100k_Scale0.3_3mfAgainstStl", ThreeMfAgainstStl, 154, 0.3)
      ->Unit(benchmark::kSecond)
      ->UseRealTime()
      ->Iterations(2);
  benchmark::RegisterBenchmark("100k_Scale0.3_3mfPackage/OneThreadAgainstAll", ThreeMfPackage)
      ->Unit(benchmark::kSecond)
      ->UseRealTime()
      ->Iterations(3);
  benchmark::RegisterBenchmark("10M_OverOneMetre/Refused", RefusedEarly)
      ->Unit(benchmark::kSecond)
      ->UseRealTime()
      ->Iterations(3);
}

const int registered = (Register(), 0);

}  // namespace
}  // namespace zelto

BENCHMARK_MAIN();

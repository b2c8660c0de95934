// The mesher module, found and loaded when a solid is first meshed, and the
// grid's memory estimate.
#include <dlfcn.h>

#include <filesystem>
#include <system_error>

#include "base/build_tree.h"
#include "print/level_set.h"

#ifdef __SANITIZE_ADDRESS__
#define ZELTO_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZELTO_LEAK_CHECKED 1
#endif
#endif
#ifdef ZELTO_LEAK_CHECKED
#include <sanitizer/lsan_interface.h>
#endif

// The entry, where the mesher is linked into the program (the printable
// solid's tests under the sanitizers); null elsewhere.
extern "C" __attribute__((weak)) bool ZeltoMeshCapsuleUnion(
    const std::vector<zelto::Capsule>* items, double voxelMm, double adaptivity, size_t threads,
    zelto::RawMesh* out);

namespace zelto {

namespace {

// Where the module may be, all relative to the program: beside it, in the
// installation's library folder, and for the programs, tests and
// benchmarks of a build tree where its zelto-build-tree file says the build
// put it (base/build_tree.h).
std::vector<std::string> MesherCandidates() {
  std::vector<std::string> candidates;
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    const std::string folder = self.parent_path().string();
    candidates.push_back(folder + "/" + kMesherModuleName);
#ifdef ZELTO_INSTALL_LIBDIR
    candidates.push_back(folder + "/../" ZELTO_INSTALL_LIBDIR "/zelto/" + kMesherModuleName);
#endif
    if (std::string built = BuildTreeValue(folder, "mesher"); !built.empty())
      candidates.push_back(std::move(built));
  }
  return candidates;
}

MesherEntry Mesher(std::string& why) {
  if (ZeltoMeshCapsuleUnion) return &ZeltoMeshCapsuleUnion;
#ifdef ZELTO_LEAK_CHECKED
  // The leak checker cannot scan the thread-local storage the module brings
  // (see src/print/CMakeLists.txt): it checks now, before the module loads,
  // and not again at exit.
  __lsan_do_leak_check();
#endif
  return BindMesher(MesherCandidates(), why);
}

}  // namespace

// The module stays loaded once loaded (OpenVDB and its thread pool are not
// made to be unloaded); a later call finds it in the loader's list and binds
// it again at no cost.
MesherEntry BindMesher(const std::vector<std::string>& candidates, std::string& why) {
  std::string reasons, places;
  for (const std::string& candidate : candidates) {
    places += (places.empty() ? "" : ", ") + candidate;
    std::error_code error;
    if (!std::filesystem::exists(candidate, error)) continue;
    ::dlerror();
    void* handle = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    const char* reason = handle ? nullptr : ::dlerror();
    if (handle) {
      if (void* entry = ::dlsym(handle, kMesherEntryName))
        return reinterpret_cast<MesherEntry>(entry);
      reasons += "; " + candidate + " has no export " + kMesherEntryName;
      continue;
    }
    reasons += "; " + candidate + ": " + (reason ? reason : "cannot be loaded");
  }
  why = std::string("The mesher module ") + kMesherModuleName +
        " cannot be loaded (looked for: " + places + ")" + reasons;
  return nullptr;
}

Meshing MeshCapsuleUnion(const std::vector<Capsule>& items, double voxelMm, double adaptivity,
                         size_t threads, RawMesh& out, std::string& why) {
  out = RawMesh{};
  const MesherEntry mesh = Mesher(why);
  if (!mesh) return Meshing::NoMesher;
  if (mesh(&items, voxelMm, adaptivity, threads, &out)) return Meshing::Done;
  out = RawMesh{};
  return Meshing::OutOfMemory;
}

uint64_t EstimateGridBytes(double areaMm2, double voxelMm) {
  const double leafArea = kLeafSide * voxelMm * kLeafSide * voxelMm;
  // A band 2w voxels thick crosses about 1 + 2w/8 leaves in depth.
  const double leaves = areaMm2 / leafArea * (1.0 + 2 * kBandVoxels / kLeafSide);
  const double leafBytes = kLeafVoxels * sizeof(float) + 2 * kLeafMaskBytes + 64;
  return static_cast<uint64_t>(leaves * leafBytes);
}

}  // namespace zelto

// dlopen and dlsym of the thirteen exports.
#include "app/trivex_binding.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

#include "base/quoting.h"

namespace zelto {
namespace {

// Loads the Trivex library and fills a table of function pointers from its exports. A candidate
// list is built from the executable's directory and tried in order, and the first file that loads
// with every export present wins. A binding is all or nothing: its handle is set only after the
// last check, so a failed one carries just an error text. Failures on the way are gathered into
// one message, returned when no candidate fits.
template <typename Pointer>
bool Bind(void* handle, const char* name, Pointer& slot, std::string& missing) {
  slot = reinterpret_cast<Pointer>(::dlsym(handle, name));
  if (!slot && missing.empty()) missing = name;
  return slot != nullptr;
}

// Binds every export; the name of the first missing one, or empty.
std::string BindAll(void* handle, TrivexCalls& calls) {
  // Binding goes on after a missing export, but only the first missing name is kept for the error
  // text.
  std::string missing;
  Bind(handle, "OPEN3DSFILE", calls.OPEN3DSFILE, missing);
  Bind(handle, "WRITE3DSHEADER", calls.WRITE3DSHEADER, missing);
  Bind(handle, "WRITE3DSMATERIAL", calls.WRITE3DSMATERIAL, missing);
  Bind(handle, "WRITE3DSMESH", calls.WRITE3DSMESH, missing);
  Bind(handle, "WRITE3DSOMNILIGHT", calls.WRITE3DSOMNILIGHT, missing);
  Bind(handle, "WRITE3DSSPOTLIGHT", calls.WRITE3DSSPOTLIGHT, missing);
  Bind(handle, "WRITE3DSCOLOR", calls.WRITE3DSCOLOR, missing);
  Bind(handle, "WRITE3DSBITMAP", calls.WRITE3DSBITMAP, missing);
  Bind(handle, "CLOSE3DSFILE", calls.CLOSE3DSFILE, missing);
  Bind(handle, "READMESHSIZE", calls.READMESHSIZE, missing);
  Bind(handle, "LOADBYTE", calls.LOADBYTE, missing);
  Bind(handle, "LOADMATERIAL", calls.LOADMATERIAL, missing);
  Bind(handle, "GETVERSIONNUMBER", calls.GETVERSIONNUMBER, missing);
  return missing;
}

}  // namespace

TrivexBinding BindTrivexFile(const std::string& path) {
  TrivexBinding binding;
  ::dlerror();
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* reason = ::dlerror();
    binding.Error = "Cannot load the Trivex library " + BareName(path) + ": " +
                    (reason ? reason : "unknown error") + ".";
    return binding;
  }
  std::string missing = BindAll(handle, binding.Calls);
  if (!missing.empty()) {
    ::dlclose(handle);
    binding.Calls = TrivexCalls{};
    binding.Error = "The Trivex library " + BareName(path) + " has no export " + missing + ".";
    return binding;
  }
  binding.Handle = handle;
  binding.LibraryPath = path;
  return binding;
}

std::vector<std::string> TrivexCandidates(const std::string& executableDirectory) {
  std::vector<std::string> candidates;
  if (!executableDirectory.empty()) {
    candidates.push_back(executableDirectory + "/" + kTrivexLibraryName);
    candidates.push_back(executableDirectory + "/../lib/" + kTrivexLibraryName);
#ifdef ZELTO_INSTALL_LIBDIR
    std::string installed =
        executableDirectory + "/../" ZELTO_INSTALL_LIBDIR "/" + kTrivexLibraryName;
    // With the macro set to "lib" both strings are equal, and the file is listed and tried once.
    if (installed != candidates.back()) candidates.push_back(installed);
#endif
  }
  candidates.push_back(kTrivexLibraryName);
  // Installations without the development link carry only the soname.
  candidates.push_back(std::string(kTrivexLibraryName) + ".1");
  return candidates;
}

TrivexBinding BindFirstTrivex(const std::vector<std::string>& candidates) {
  std::string reasons, places;
  for (const std::string& candidate : candidates) {
    places += (places.empty() ? "" : ", ") + candidate;
    // A bare name is searched on the library path; a path that is not there
    // needs no reason of its own.
    bool searched = candidate.find('/') == std::string::npos;
    std::error_code error;
    // The error_code overload does not throw; a path that cannot be examined counts as absent and
    // is passed over, though it still appears in `places`.
    if (!searched && !std::filesystem::exists(candidate, error)) continue;
    TrivexBinding binding = BindTrivexFile(candidate);
    if (binding.Ok()) return binding;
    reasons += "\n" + binding.Error;
  }
  TrivexBinding failed;
  failed.Error = std::string("The Trivex library ") + kTrivexLibraryName +
                 " was not found. Looked for: " + places + "." + reasons;
  return failed;
}

TrivexBinding BindTrivex(const std::string& executableDirectory) {
  return BindFirstTrivex(TrivexCandidates(executableDirectory));
}

std::string ExecutableDirectory() {
  std::error_code error;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  // An empty directory makes TrivexCandidates leave out the paths beside the executable, so just
  // the two bare names are tried.
  if (error) return {};
  return self.parent_path().string();
}

}  // namespace zelto

// Loading libtrivex.so at run time and binding its thirteen exports by name.
//
// The library is looked for beside the executable, then in the library
// directory of an installation (../lib relative to the executable), then on
// the dynamic linker's search path. It stays loaded for the life of the
// process: its state is process-wide.
#pragma once

#include <string>
#include <vector>

#include "scene/trivex_calls.h"

namespace zelto {

struct TrivexBinding {
  TrivexCalls Calls;
  void* Handle = nullptr;   // the dlopen handle; null when binding failed
  std::string LibraryPath;  // the file that was bound
  std::string Error;        // why binding failed, as a sentence for the user
  bool Ok() const { return Handle != nullptr; }
};

constexpr const char* kTrivexLibraryName = "libtrivex.so";

// Binds the library at `path` (a name without a slash is searched on the
// library path, as dlopen does).
TrivexBinding BindTrivexFile(const std::string& path);

// The places searched for an executable in `executableDirectory`, in order.
std::vector<std::string> TrivexCandidates(const std::string& executableDirectory);

// Binds the first of `candidates` (paths, or bare names searched on the
// library path) that loads and has all thirteen exports. When none does, the
// error lists every place looked at and why each file found was refused.
TrivexBinding BindFirstTrivex(const std::vector<std::string>& candidates);

// BindFirstTrivex over TrivexCandidates(executableDirectory).
TrivexBinding BindTrivex(const std::string& executableDirectory);

// The directory of the running executable (from /proc/self/exe); empty when
// unknown.
std::string ExecutableDirectory();

}  // namespace zelto

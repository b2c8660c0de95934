// Where a program run from its build tree finds what an installation keeps
// beside it: the build writes a small file, zelto-build-tree, into each
// folder that holds one of its programs, naming the mesher module it built
// and the source tree (data/templates, docs/help). An installed program has
// no such file beside it, so it looks only relative to itself: no path of
// the machine it was built on is compiled into it, and nothing placed in a
// build folder later runs in it.
#pragma once

#include <string>
#include <string_view>

namespace zelto {

inline constexpr const char* kBuildTreeFileName = "zelto-build-tree";

// The value of `key` ("mesher", "source") in the zelto-build-tree file of
// `executableDirectory`; empty when there is no such file or key.
std::string BuildTreeValue(const std::string& executableDirectory, std::string_view key);

}  // namespace zelto

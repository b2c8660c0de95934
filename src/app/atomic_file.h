// Replacing a file in one step: the new contents go to a temporary file in
// the same directory, which is flushed to disk and then renamed over the old
// file. Readers see either the old file or the complete new one.
#pragma once

#include <string>
#include <string_view>

namespace zelto {

// False (and the old file untouched, no temporary left behind) when any step
// fails. Creates the directory of `path` when it is missing.
bool WriteFileAtomically(const std::string& path, std::string_view contents);

}  // namespace zelto

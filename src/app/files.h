// File-system helpers of the commands: the current directory, whether a path
// names a readable file, a path's last component.
#pragma once

#include <cstdint>
#include <string>

namespace zelto {

// Changes the current directory. An empty path succeeds and changes nothing;
// trailing slashes are dropped (the root stays "/"). False on failure.
bool ChangeDirectory(const std::string& path);
// The absolute path of the current directory (empty if it cannot be had).
std::string CurrentDirectory();
// True when the path names a regular file that can be opened for reading.
// Directories, devices, pipes and empty paths are not files.
bool FileExists(const std::string& path);
// The size in bytes of a regular file; 0 when it has none or cannot be had.
uint64_t FileSize(const std::string& path);
// The last component of a path ("/out/mol.asc" gives "mol.asc").
std::string FileTitle(const std::string& path);

}  // namespace zelto

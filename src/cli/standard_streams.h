// Standard input and output as a conversion's input and output.
//
// A conversion reads its input by name, more than once (its format is told
// from its first lines, then it is read; --all reads it once per model), and
// the exports write files by name (.3DS through Trivex, which writes a file;
// the other writers replace their target when complete). So standard input
// is first kept in a private temporary file, and a scene for standard output
// is written to a private temporary file and copied out once complete. Both
// temporaries are known to the signal handler and removed on every path.
#pragma once

#include <cstdio>
#include <string>

namespace zelto::cli {

// A private temporary file in $TMPDIR (else /tmp), removed when the object
// goes, or by the signal handler when the program is stopped.
class PrivateTemporary {
 public:
  PrivateTemporary() = default;
  ~PrivateTemporary();
  PrivateTemporary(const PrivateTemporary&) = delete;
  PrivateTemporary& operator=(const PrivateTemporary&) = delete;

  // Makes the empty file, its name ending in `suffix` (".glb"). False, with
  // the reason in `error`, when it cannot be made.
  bool Create(const std::string& suffix, std::string& error);
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  int directoryFd_ = -1;
  int slot_ = -1;
};

// Copies everything `from` holds into the temporary. False, with the reason
// in `error`, on a read or write error.
bool KeepStream(std::FILE* from, const PrivateTemporary& into, std::string& error);

// Copies the file at `path` to `to`, flushed. False, with the reason in
// `error`, on a read or write error (a closed pipe among them).
bool CopyFileToStream(const std::string& path, std::FILE* to, std::string& error);

}  // namespace zelto::cli

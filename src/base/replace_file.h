// Writing a file so that its target is only ever replaced by a complete one.
// Every export and the settings file are written this way.
//
// The data goes to a fresh temporary file beside the target, which takes the
// target's place by a rename once everything was written and closed without
// error; over an existing file it is first flushed to disk, so that not even
// a crash of the system can leave the old file lost and the new one short. A symbolic link is
// followed (the link stays and the file it names is replaced) and an existing file's permission
// bits are kept. Two targets cannot be replaced by a rename: a writable file in a folder that takes
// no new files, and a file with other hard links (a rename would split it from them). Those are
// written in place, from a temporary in the system's temporary folder once the data is complete,
// and the result says so. A device or pipe (/dev/null, /dev/stdout) is simply written.
//
// The temporary never outlives the process: it is removed when the object
// goes, and the stop signals remove it too (see live_temporaries.h). A
// process killed outright (SIGKILL, the out-of-memory killer) cannot remove
// it; its name tells its writer, and the next temporary made in that folder
// first removes those whose writers are gone (temporary_names.h).
//
//   ReplacingFile file;
//   if (ExportResult created = file.Create(path); !created.Ok()) return created;
//   ... write to file.Stream(), or close it and hand file.TemporaryPath() on ...
//   return file.Commit();
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "base/export_result.h"

namespace zelto {

class ReplacingFile {
 public:
  ReplacingFile() = default;
  ~ReplacingFile();  // an uncommitted temporary is removed, the target left as it was
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // Creates the temporary, open for binary writing. `maxPathBytes` (0 for no
  // limit) bounds the length of TemporaryPath(), for writers that take a path.
  ExportResult Create(const std::string& target, size_t maxPathBytes = 0);

  std::FILE* Stream() const { return stream_; }
  // Where the data goes, for a writer that opens the file itself.
  const std::string& TemporaryPath() const { return workPath_; }

  // Closes our stream but keeps the file, so another writer can open it by
  // path. False when a write or the close reported an error.
  bool CloseStream();

  // Closes the stream if still open and puts the data in the target's place.
  // A file written in place rather than replaced has a result with a Note
  // that says so and why.
  ExportResult Commit();

  // Removes the temporary; the target is left as it was.
  void Abandon();

 private:
  enum class Way { None, Replace, InPlace, Direct };

  ExportResult CreateBeside(size_t maxPathBytes);
  ExportResult StageInPlace(std::string reason, size_t maxPathBytes);
  ExportResult OpenDirect();
  int CreateTemporary(const std::string& folder, size_t maxPathBytes);
  int RenameOverTarget();
  int CopyIntoTarget();
  ExportResult Failure(ExportStatus status, const char* what, int error) const;

  Way way_ = Way::None;
  std::string target_;    // as the caller named it, for messages
  std::string resolved_;  // the file that is written: the target, links followed
  std::string workPath_;
  std::string temporaryName_;  // in the folder open as directoryFd_
  std::string inPlaceReason_;
  int directoryFd_ = -1;
  int targetFd_ = -1;  // the target itself, when it is written in place
  int slot_ = -1;      // in the registry of live temporaries
  std::FILE* stream_ = nullptr;
  bool streamFailed_ = false;
  int streamError_ = 0;
};

// The folders where writing `target` puts its temporary: beside the file it
// names (links followed), and the system's temporary folder, where the data
// of a file written in place is staged.
std::vector<std::string> TemporaryFoldersOf(const std::string& target);

// The whole of `contents` written to `target` as above.
ExportResult ReplaceFileContents(const std::string& target, std::string_view contents);

}  // namespace zelto

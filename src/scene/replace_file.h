// Writing a file so that its target is only ever replaced by a complete one:
// the data goes to a fresh temporary file beside the target, which is renamed
// over the target once everything was written and closed without error.
#pragma once

#include <cstdio>
#include <string>

#include "scene/export_result.h"

namespace zelto {

class ReplacingFile {
 public:
  ReplacingFile() = default;
  ~ReplacingFile();  // an uncommitted temporary is removed
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // Creates the temporary, open for binary writing. `maxPathBytes` (0 for no
  // limit) bounds the temporary's path, for writers that take it by path.
  ExportResult Create(const std::string& target, size_t maxPathBytes = 0);

  std::FILE* Stream() const { return stream_; }
  const std::string& TemporaryPath() const { return temporary_; }

  // Closes our stream but keeps the file, so another writer can open it by
  // path. False when the close reported an error.
  bool CloseStream();

  // Closes the stream if still open and renames the temporary over the target.
  ExportResult Commit();

  // Removes the temporary; the target is left as it was.
  void Abandon();

 private:
  std::string target_;
  std::string temporary_;
  std::FILE* stream_ = nullptr;
  bool streamFailed_ = false;
};

}  // namespace zelto

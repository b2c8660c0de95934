// Temporary-and-rename writing of export files.
#include "scene/replace_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>

namespace zelto {

namespace {

std::string DirectoryPart(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string RandomSuffix(std::random_device& random) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string suffix;
  for (int i = 0; i < 8; ++i) suffix.push_back(kHex[random() % 16]);
  return suffix;
}

std::string Reason(int error) {
  return error ? std::strerror(error) : "unknown error";
}

ExportResult Failure(ExportStatus status, std::string message) {
  return {status, std::move(message)};
}

// The file a target names: a symbolic link is followed, so the export
// replaces the file it points to and the link stays.
std::string ResolvedTarget(const std::string& target) {
  std::error_code error;
  if (!std::filesystem::is_symlink(target, error)) return target;
  const std::filesystem::path resolved = std::filesystem::weakly_canonical(target, error);
  return error ? target : resolved.string();
}

// An existing target keeps its permission bits; a new one gets the usual.
void KeepPermissions(const std::string& target, const std::string& temporary) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(target, error);
  if (error || !std::filesystem::is_regular_file(status)) return;
  std::filesystem::permissions(temporary, status.permissions(), error);
}

}  // namespace

ReplacingFile::~ReplacingFile() {
  Abandon();
}

ExportResult ReplacingFile::Create(const std::string& target, size_t maxPathBytes) {
  Abandon();
  if (target.empty() || target.back() == '/')
    return Failure(ExportStatus::CannotCreate, "Cannot create \"" + target + "\": no file name");
  target_ = ResolvedTarget(target);
  const std::string directory = DirectoryPart(target_);
  std::random_device random;
  int error = 0;
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::string candidate = directory + ".zelto-" + RandomSuffix(random) + ".tmp";
    if (maxPathBytes && candidate.size() > maxPathBytes)
      return Failure(ExportStatus::CannotCreate,
                     "Cannot create \"" + target + "\": the folder's path is too long");
    errno = 0;
    // "x": never take over a file someone else just created.
    stream_ = std::fopen(candidate.c_str(), "wbx");
    if (stream_) {
      temporary_ = std::move(candidate);
      streamFailed_ = false;
      return {};
    }
    error = errno;
    if (error != EEXIST) break;
  }
  return Failure(ExportStatus::CannotCreate, "Cannot create \"" + target + "\": " + Reason(error));
}

bool ReplacingFile::CloseStream() {
  if (!stream_) return !streamFailed_;
  const bool failed = std::ferror(stream_) != 0;
  const bool closeFailed = std::fclose(stream_) != 0;
  stream_ = nullptr;
  if (failed || closeFailed) streamFailed_ = true;
  return !streamFailed_;
}

ExportResult ReplacingFile::Commit() {
  if (temporary_.empty())
    return Failure(ExportStatus::CannotCreate, "Cannot create \"" + target_ + "\"");
  errno = 0;
  if (!CloseStream()) {
    const int error = errno;
    Abandon();
    return Failure(ExportStatus::WriteFailed,
                   "Cannot write \"" + target_ + "\": " + Reason(error ? error : EIO));
  }
  KeepPermissions(target_, temporary_);
  if (std::rename(temporary_.c_str(), target_.c_str()) != 0) {
    const int error = errno;
    Abandon();
    return Failure(ExportStatus::WriteFailed,
                   "Cannot replace \"" + target_ + "\": " + Reason(error));
  }
  temporary_.clear();
  return {};
}

void ReplacingFile::Abandon() {
  if (stream_) std::fclose(stream_);
  stream_ = nullptr;
  if (!temporary_.empty()) std::remove(temporary_.c_str());
  temporary_.clear();
}

}  // namespace zelto

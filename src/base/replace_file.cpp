// Temporary-and-rename writing, the in-place fallback and the resolution of
// symbolic links.
#include "base/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/live_temporaries.h"
#include "base/quoting.h"
#include "base/temporary_names.h"

namespace zelto {

namespace {

constexpr int kMaxLinkHops = 40;  // as the kernel's own limit

std::string DirectoryPart(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NamePart(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Reason(int error) {
  return error ? std::strerror(error) : "unknown error";
}

// The file a target names: symbolic links are followed, a relative link from
// the folder that holds it, so the file it points to is replaced and the link
// stays. A dangling link names the file it would point to. Zero, or the
// error that stopped the resolution.
int FollowLinks(const std::string& target, std::string& resolved) {
  std::string path = target;
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
      resolved = path;
      return 0;
    }
    std::vector<char> link(PATH_MAX);
    const ssize_t length = ::readlink(path.c_str(), link.data(), link.size());
    if (length < 0) return errno;
    if (size_t(length) >= link.size()) return ENAMETOOLONG;
    std::string next(link.data(), size_t(length));
    path = next.starts_with('/') ? next : DirectoryPart(path) + next;
  }
  return ELOOP;
}

// A folder for staging the data of a file written in place.
std::string StagingFolder() {
  const char* tmpdir = std::getenv("TMPDIR");
  std::string folder = tmpdir && *tmpdir ? tmpdir : "/tmp";
  if (folder.back() != '/') folder += '/';
  return folder;
}

bool WriteAll(int fd, const char* data, size_t size, off_t offset) {
  while (size > 0) {
    const ssize_t written = ::pwrite(fd, data, size, offset);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    size -= size_t(written);
    offset += written;
  }
  return true;
}

// An existing target's owner (where we may set it) and permission bits pass
// to the file that replaces it; a new file keeps what the umask gave it.
void KeepOwnerAndPermissions(const std::string& target, int fd) {
  struct stat status {};
  if (::stat(target.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return;
  // Only root may give a file away, and a group only to one of our own;
  // where that is not allowed the file is ours, as any new file would be.
  if (::fchown(fd, status.st_uid, status.st_gid) != 0) (void)::fchown(fd, uid_t(-1), status.st_gid);
  (void)::fchmod(fd, status.st_mode & 07777);
}

}  // namespace

ReplacingFile::~ReplacingFile() {
  Abandon();
}

ExportResult ReplacingFile::Failure(ExportStatus status, const char* what, int error) const {
  return {status, std::string(what) + " " + QuotedName(target_) + ": " + Reason(error)};
}

ExportResult ReplacingFile::Create(const std::string& target, size_t maxPathBytes) {
  Abandon();
  target_ = target;
  if (target.empty() || target.back() == '/')
    return {ExportStatus::CannotCreate, "Cannot create " + QuotedName(target) + ": no file name"};

  struct stat status {};
  const bool exists = ::stat(target.c_str(), &status) == 0;
  if (exists && S_ISDIR(status.st_mode))
    return Failure(ExportStatus::CannotCreate, "Cannot create", EISDIR);
  if (exists && !S_ISREG(status.st_mode)) return OpenDirect();

  if (const int error = FollowLinks(target, resolved_))
    return Failure(ExportStatus::CannotCreate, "Cannot create", error);
  if (exists && status.st_nlink > 1)
    return StageInPlace("it has other hard links, which a new file would not share", maxPathBytes);
  return CreateBeside(maxPathBytes);
}

ExportResult ReplacingFile::CreateBeside(size_t maxPathBytes) {
  const std::string folder = DirectoryPart(resolved_);
  directoryFd_ = ::open(folder.empty() ? "." : folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  const int error = directoryFd_ < 0 ? errno : CreateTemporary(folder, maxPathBytes);
  if (error == 0) {
    way_ = Way::Replace;
    return {};
  }
  // A writable file in a folder that takes no new file is written in place.
  if ((error == EACCES || error == EPERM) && ::access(resolved_.c_str(), W_OK) == 0) {
    Abandon();
    return StageInPlace("its folder does not allow a temporary file beside it", maxPathBytes);
  }
  Abandon();
  return Failure(ExportStatus::CannotCreate, "Cannot create", error);
}

// The data is collected in the system's temporary folder and copied into the
// target only once it is complete, so an export that fails or is stopped
// still leaves the old file as it was.
ExportResult ReplacingFile::StageInPlace(std::string reason, size_t maxPathBytes) {
  Abandon();
  targetFd_ = ::open(resolved_.c_str(), O_WRONLY | O_CLOEXEC);
  if (targetFd_ < 0) {
    const int error = errno;
    Abandon();
    return Failure(ExportStatus::CannotCreate, "Cannot create", error);
  }
  const std::string folder = StagingFolder();
  directoryFd_ = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  const int error = directoryFd_ < 0 ? errno : CreateTemporary(folder, maxPathBytes);
  if (error != 0) {
    Abandon();
    return {ExportStatus::CannotCreate, "Cannot create " + QuotedName(target_) + ": " + reason +
                                            ", and no temporary file can be made in " +
                                            BareName(folder) + ": " + Reason(error)};
  }
  inPlaceReason_ = std::move(reason);
  way_ = Way::InPlace;
  return {};
}

// A device or a pipe has nothing to replace: it is written as it is.
ExportResult ReplacingFile::OpenDirect() {
  stream_ = std::fopen(target_.c_str(), "wb");
  if (!stream_) return Failure(ExportStatus::CannotCreate, "Cannot create", errno);
  workPath_ = target_;
  way_ = Way::Direct;
  return {};
}

// Creates and records a fresh temporary in the folder open as directoryFd_
// (its path `folder`, empty for the current one). Zero, or the error.
int ReplacingFile::CreateTemporary(const std::string& folder, size_t maxPathBytes) {
  // What a writer killed outright left here goes first (temporary_names.h).
  RemoveStaleTemporariesOnce(folder);
  for (int attempt = 0; attempt < 16; ++attempt) {
    const std::string name = TemporaryFileName(".", ".tmp");
    std::string path = folder + name;
    if (maxPathBytes && path.size() > maxPathBytes) {
      // The same file through the folder we hold open.
      path = "/proc/self/fd/" + std::to_string(directoryFd_) + "/" + name;
      if (path.size() > maxPathBytes || ::access("/proc/self/fd", X_OK) != 0) return ENAMETOOLONG;
    }
    int fd = -1;
    // Named before it exists, so that nothing between its creation and the
    // end (an allocation that fails, say) can lose it.
    temporaryName_ = name;
    {
      // Created and recorded in one step, so a signal finds it recorded.
      const StopSignalsHeld held;
      fd = ::openat(directoryFd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd < 0) {
        const int error = errno;
        temporaryName_.clear();
        if (error == EEXIST) continue;
        return error;
      }
      slot_ = RememberTemporary(directoryFd_, name.c_str());
      if (slot_ < 0) {
        ::unlinkat(directoryFd_, name.c_str(), 0);
        temporaryName_.clear();
        ::close(fd);
        return EMFILE;
      }
    }
    workPath_ = std::move(path);
    stream_ = ::fdopen(fd, "wb");
    if (!stream_) {
      const int error = errno;
      ::close(fd);
      return error;
    }
    streamFailed_ = false;
    streamError_ = 0;
    return 0;
  }
  return EEXIST;
}

bool ReplacingFile::CloseStream() {
  if (!stream_) return !streamFailed_;
  errno = 0;
  const bool failed = std::ferror(stream_) != 0 || std::fflush(stream_) != 0;
  const int flushError = errno;
  const bool closeFailed = std::fclose(stream_) != 0;
  stream_ = nullptr;
  if (failed || closeFailed) {
    streamFailed_ = true;
    streamError_ = flushError ? flushError : (errno ? errno : EIO);
  }
  return !streamFailed_;
}

// Given the target's owner and permissions, flushed to disk when it takes
// the place of an existing file, renamed over it. Only an existing file is
// at stake in a crash, so only then is the disk waited for: on a new name the
// wait would be most of a large export's time and would keep nothing.
int ReplacingFile::RenameOverTarget() {
  const int fd = ::openat(directoryFd_, temporaryName_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  KeepOwnerAndPermissions(resolved_, fd);
  struct stat status {};
  const bool replacing = ::lstat(resolved_.c_str(), &status) == 0;
  const int synced = !replacing || ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  if (synced != 0) return synced;
  const StopSignalsHeld held;
  if (::renameat(directoryFd_, temporaryName_.c_str(), directoryFd_, NamePart(resolved_).c_str()) !=
      0)
    return errno;
  ForgetTemporary(slot_);
  slot_ = -1;
  temporaryName_.clear();
  return 0;
}

namespace {

// Makes sure the target's file system holds `newSize` bytes for it before
// a byte of the old data is overwritten, so that a full disk fails the
// write with the old file whole. The blocks are reserved (beyond the end of
// the file too, which keeps its size); where the file system cannot reserve
// them, the part past the old end is written first, which allocates it, and
// cut off again when that fails. Zero, or the error; nothing is changed on
// an error.
int MakeRoom(int fd, int in, off_t oldSize, off_t newSize, std::vector<char>& buffer) {
  if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, newSize) == 0) return 0;
  if (errno != EOPNOTSUPP && errno != ENOSYS) return errno;
  for (off_t offset = oldSize; offset < newSize;) {
    const ssize_t got = ::pread(
        in, buffer.data(), size_t(std::min<off_t>(off_t(buffer.size()), newSize - offset)), offset);
    if (got < 0 && errno == EINTR) continue;
    const int error = got < 0 ? errno : got == 0 ? EIO : 0;
    if (error != 0 || !WriteAll(fd, buffer.data(), size_t(got), offset)) {
      const int failed = error != 0 ? error : errno;
      (void)::ftruncate(fd, oldSize);
      return failed;
    }
    offset += got;
  }
  return 0;
}

}  // namespace

// The complete data copied over the target's own bytes, and the target cut
// to its new length, once the room for all of it is there. The stop signals
// wait meanwhile: they could only leave the file half old, half new.
int ReplacingFile::CopyIntoTarget() {
  const int in = ::openat(directoryFd_, temporaryName_.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return errno;
  const StopSignalsHeld held;
  std::vector<char> buffer(size_t{1} << 20);
  struct stat target {
  }, data{};
  if (::fstat(targetFd_, &target) != 0 || ::fstat(in, &data) != 0) {
    const int error = errno;
    ::close(in);
    return error;
  }
  if (const int error = MakeRoom(targetFd_, in, target.st_size, data.st_size, buffer)) {
    // What was reserved past the old end is given back.
    (void)::ftruncate(targetFd_, target.st_size);
    ::close(in);
    return error;
  }
  off_t offset = 0;
  int error = 0;
  for (;;) {
    const ssize_t got = ::read(in, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = errno;
      break;
    }
    if (got == 0) break;
    if (!WriteAll(targetFd_, buffer.data(), size_t(got), offset)) {
      error = errno;
      break;
    }
    offset += got;
  }
  ::close(in);
  if (error == 0 && ::ftruncate(targetFd_, offset) != 0) error = errno;
  if (error == 0 && ::fsync(targetFd_) != 0) error = errno;
  return error;
}

ExportResult ReplacingFile::Commit() {
  if (way_ == Way::None)
    return {ExportStatus::CannotCreate, "Cannot create " + QuotedName(target_)};
  if (!CloseStream()) {
    const ExportResult failed = Failure(ExportStatus::WriteFailed, "Cannot write", streamError_);
    Abandon();
    return failed;
  }
  ExportResult result;
  if (way_ == Way::Replace) {
    if (const int error = RenameOverTarget())
      result = Failure(ExportStatus::WriteFailed, "Cannot replace", error);
  } else if (way_ == Way::InPlace) {
    if (const int error = CopyIntoTarget())
      result = {ExportStatus::WriteFailed, "Cannot write " + QuotedName(target_) + " in place (" +
                                               inPlaceReason_ + "): " + Reason(error)};
    else
      result.Note = QuotedName(target_) + " was written in place: " + inPlaceReason_;
  }
  Abandon();
  return result;
}

void ReplacingFile::Abandon() {
  if (stream_) std::fclose(stream_);
  stream_ = nullptr;
  if (!temporaryName_.empty()) {
    const StopSignalsHeld held;
    ::unlinkat(directoryFd_, temporaryName_.c_str(), 0);
    ForgetTemporary(slot_);
  }
  slot_ = -1;
  temporaryName_.clear();
  if (directoryFd_ >= 0) ::close(directoryFd_);
  if (targetFd_ >= 0) ::close(targetFd_);
  directoryFd_ = targetFd_ = -1;
  workPath_.clear();
  inPlaceReason_.clear();
  way_ = Way::None;
  streamFailed_ = false;
  streamError_ = 0;
}

std::vector<std::string> TemporaryFoldersOf(const std::string& target) {
  std::string resolved = target;
  (void)FollowLinks(target, resolved);
  const std::string beside = DirectoryPart(resolved);
  return {beside.empty() ? "." : beside, StagingFolder()};
}

ExportResult ReplaceFileContents(const std::string& target, std::string_view contents) {
  ReplacingFile file;
  if (ExportResult created = file.Create(target); !created.Ok()) return created;
  errno = 0;
  if (std::fwrite(contents.data(), 1, contents.size(), file.Stream()) != contents.size()) {
    const int error = errno ? errno : EIO;
    file.Abandon();
    return {ExportStatus::WriteFailed, "Cannot write " + QuotedName(target) + ": " + Reason(error)};
  }
  return file.Commit();
}

}  // namespace zelto

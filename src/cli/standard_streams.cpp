// Private temporaries for standard input and output.
#include "cli/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/live_temporaries.h"
#include "base/quoting.h"
#include "base/temporary_names.h"

namespace zelto::cli {
namespace {

std::string TemporaryFolder() {
  const char* dir = std::getenv("TMPDIR");
  return dir && *dir ? dir : "/tmp";
}

std::string ErrorText() {
  return std::strerror(errno ? errno : EIO);
}

constexpr size_t kCopyBlock = size_t{1} << 16;

}  // namespace

PrivateTemporary::~PrivateTemporary() {
  if (path_.empty()) return;
  StopSignalsHeld held;
  ::unlink(path_.c_str());
  ForgetTemporary(slot_);
  if (directoryFd_ >= 0) ::close(directoryFd_);
}

bool PrivateTemporary::Create(const std::string& suffix, std::string& error) {
  const std::string folder = TemporaryFolder();
  // Named after this process, so that one left by a converter killed
  // outright is removed by the next (temporary_names.h).
  RemoveStaleTemporariesOnce(folder);
  const std::string name = "zelto-" + TemporaryOwnerTag() + "-XXXXXX" + suffix;
  std::vector<char> pattern(folder.begin(), folder.end());
  pattern.push_back('/');
  pattern.insert(pattern.end(), name.begin(), name.end());
  pattern.push_back('\0');
  // The file is made, recorded for the signal handler and named here in one
  // step that a signal cannot cut in two.
  StopSignalsHeld held;
  const int directory = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory < 0) {
    error = "cannot use the temporary folder " + BareName(folder) + ": " + ErrorText();
    return false;
  }
  const int fd = ::mkstemps(pattern.data(), int(suffix.size()));
  if (fd < 0) {
    error = "cannot make a temporary file in " + BareName(folder) + ": " + ErrorText();
    ::close(directory);
    return false;
  }
  ::close(fd);
  path_ = pattern.data();
  directoryFd_ = directory;
  slot_ = RememberTemporary(directory, path_.c_str() + folder.size() + 1);
  return true;
}

bool KeepStream(std::FILE* from, const PrivateTemporary& into, std::string& error) {
  std::FILE* out = std::fopen(into.Path().c_str(), "wb");
  if (!out) {
    error = "cannot keep standard input in " + BareName(into.Path()) + ": " + ErrorText();
    return false;
  }
  std::vector<char> block(kCopyBlock);
  bool ok = true;
  for (;;) {
    errno = 0;
    const size_t got = std::fread(block.data(), 1, block.size(), from);
    if (got > 0 && std::fwrite(block.data(), 1, got, out) != got) {
      error = "cannot keep standard input in " + BareName(into.Path()) + ": " + ErrorText();
      ok = false;
      break;
    }
    if (got < block.size()) {
      if (std::ferror(from)) {
        error = "cannot read standard input: " + ErrorText();
        ok = false;
      }
      break;
    }
  }
  errno = 0;
  if (std::fclose(out) != 0 && ok) {
    error = "cannot keep standard input in " + BareName(into.Path()) + ": " + ErrorText();
    ok = false;
  }
  return ok;
}

bool CopyFileToStream(const std::string& path, std::FILE* to, std::string& error) {
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (!in) {
    error = "cannot read the scene back from " + BareName(path) + ": " + ErrorText();
    return false;
  }
  std::vector<char> block(kCopyBlock);
  bool ok = true;
  for (;;) {
    errno = 0;
    const size_t got = std::fread(block.data(), 1, block.size(), in);
    if (got > 0 && std::fwrite(block.data(), 1, got, to) != got) {
      error = "cannot write to standard output: " + ErrorText();
      ok = false;
      break;
    }
    if (got < block.size()) {
      if (std::ferror(in)) {
        error = "cannot read the scene back from " + BareName(path) + ": " + ErrorText();
        ok = false;
      }
      break;
    }
  }
  std::fclose(in);
  errno = 0;
  if (ok && std::fflush(to) != 0) {
    error = "cannot write to standard output: " + ErrorText();
    ok = false;
  }
  return ok;
}

}  // namespace zelto::cli

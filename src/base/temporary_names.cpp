// Temporary names that tell their writer, and the sweep of the stale ones.
#include "base/temporary_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>
#include <set>
#include <utility>

namespace zelto {

namespace {

constexpr std::string_view kKind = "zelto-";

// The start time of process `pid` in clock ticks after boot (field 22 of
// /proc/PID/stat); 0 when it cannot be read (the process is gone).
uint64_t StartTicks(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The command name in parentheses may hold blanks and parentheses itself.
  size_t at = stat.rfind(')');
  if (at == std::string::npos) return 0;
  // Fields 3 to 21 follow the name; the start time is the next.
  for (int field = 3; field <= 22; ++field) {
    at = stat.find(' ', at + 1);
    if (at == std::string::npos) return 0;
  }
  return std::strtoull(stat.c_str() + at + 1, nullptr, 10);
}

// 8 hex digits of an FNV-1a hash of the boot id and the process-id
// namespace: the same for every process that sees the same process ids.
std::string MachineTag() {
  std::ifstream bootFile("/proc/sys/kernel/random/boot_id");
  std::string identity;
  std::getline(bootFile, identity);
  char link[128] = {};
  const ssize_t length = ::readlink("/proc/self/ns/pid", link, sizeof link - 1);
  if (length > 0) identity.append(link, size_t(length));
  uint64_t hash = 0xcbf29ce484222325ull;
  for (const char c : identity) hash = (hash ^ uint8_t(c)) * 0x100000001b3ull;
  char text[9];
  std::snprintf(text, sizeof text, "%08llx",
                static_cast<unsigned long long>((hash >> 32) ^ (hash & 0xFFFFFFFFu)));
  return text;
}

const std::string& OurMachine() {
  static const std::string tag = MachineTag();
  return tag;
}

// The next decimal number of `text` from `at` up to a '-'; false when there
// is none.
bool NumberBefore(std::string_view text, size_t& at, uint64_t& number) {
  const size_t dash = text.find('-', at);
  if (dash == std::string_view::npos || dash == at || dash - at > 20) return false;
  number = 0;
  for (size_t i = at; i < dash; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    number = number * 10 + uint64_t(text[i] - '0');
  }
  at = dash + 1;
  return true;
}

}  // namespace

std::string TemporaryOwnerTag() {
  // Forked workers have their own id and start: the tag is made afresh.
  const pid_t pid = ::getpid();
  return OurMachine() + "-" + std::to_string(pid) + "-" + std::to_string(StartTicks(pid));
}

std::string TemporaryFileName(std::string_view lead, std::string_view suffix) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::random_device random;
  std::string name(lead);
  name.append(kKind).append(TemporaryOwnerTag()).append("-");
  for (int i = 0; i < 6; ++i) name.push_back(kHex[random() % 16]);
  name.append(suffix);
  return name;
}

bool IsStaleTemporary(std::string_view name) {
  if (name.starts_with('.')) name.remove_prefix(1);
  if (!name.starts_with(kKind)) return false;
  name.remove_prefix(kKind.size());
  const std::string& machine = OurMachine();
  if (!name.starts_with(machine) || name.size() <= machine.size() || name[machine.size()] != '-')
    return false;  // another machine's, or no name of ours
  size_t at = machine.size() + 1;
  uint64_t pid = 0, start = 0;
  if (!NumberBefore(name, at, pid) || !NumberBefore(name, at, start)) return false;
  if (pid == 0 || pid > uint64_t(INT32_MAX)) return false;
  if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH) return true;
  // A process of that id runs: it is the writer unless it started later.
  const uint64_t running = StartTicks(pid_t(pid));
  return running != 0 && running != start;
}

size_t RemoveStaleTemporaries(const std::string& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return 0;
  DIR* entries = ::fdopendir(fd);
  if (!entries) {
    ::close(fd);
    return 0;
  }
  size_t removed = 0;
  while (const dirent* entry = ::readdir(entries)) {
    if (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN) continue;
    if (!IsStaleTemporary(entry->d_name)) continue;
    struct stat status {};
    if (::fstatat(fd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode))
      continue;
    if (::unlinkat(fd, entry->d_name, 0) == 0) ++removed;
  }
  ::closedir(entries);
  return removed;
}

void RemoveStaleTemporariesOnce(const std::string& folder) {
  static std::mutex mutex;
  static std::set<std::pair<dev_t, ino_t>> swept;
  struct stat status {};
  if (::stat(folder.empty() ? "." : folder.c_str(), &status) != 0) return;
  {
    const std::lock_guard<std::mutex> lock(mutex);
    if (!swept.insert({status.st_dev, status.st_ino}).second) return;
  }
  RemoveStaleTemporaries(folder);
}

}  // namespace zelto

// The memory budget from /proc, getrlimit and the control group's memory.max.
#include "base/memory_budget.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string_view>

namespace zelto {

namespace {

// memory.max of the cgroup-v2 group this process is in; 0 when there is
// none or it says "max".
uint64_t ControlGroupLimit() {
  std::ifstream groups("/proc/self/cgroup");
  std::string line;
  while (std::getline(groups, line)) {
    if (line.rfind("0::", 0) != 0) continue;
    std::ifstream limit("/sys/fs/cgroup" + line.substr(3) + "/memory.max");
    uint64_t bytes = 0;
    if (limit >> bytes) return bytes;
    return 0;
  }
  return 0;
}

void Lower(MemoryBudget& budget, uint64_t bytes, const char* source) {
  if (bytes != 0 && (budget.Bytes == 0 || bytes < budget.Bytes)) {
    budget.Bytes = bytes;
    budget.Source = source;
  }
}

uint64_t Limit(int resource) {
  rlimit limit{};
  if (::getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 0;
  return uint64_t(limit.rlim_cur);
}

}  // namespace

MemoryBudget UsableMemory() {
  MemoryBudget budget;
  const long pages = ::sysconf(_SC_PHYS_PAGES), pageSize = ::sysconf(_SC_PAGE_SIZE);
  if (pages > 0 && pageSize > 0)
    Lower(budget, uint64_t(pages) * uint64_t(pageSize), "this machine's memory");
  Lower(budget, Limit(RLIMIT_AS), "the address-space limit (ulimit -v)");
  Lower(budget, Limit(RLIMIT_DATA), "the data-size limit (ulimit -d)");
  Lower(budget, ControlGroupLimit(), "the control group's memory limit");
  if (budget.Bytes == 0) budget = {uint64_t{1} << 32, "an assumed 4 GB of memory"};
  return budget;
}

std::string ByteFigure(uint64_t bytes) {
  if (bytes < 1000) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
  static const char* const kUnits[] = {"kB", "MB", "GB", "TB", "PB", "EB"};
  double value = double(bytes) / 1000.0;
  size_t unit = 0;
  while (value >= 999.5 && unit + 1 < std::size(kUnits)) {
    value /= 1000.0;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text,
                value < 9.995   ? "%.2f %s"
                : value < 99.95 ? "%.1f %s"
                                : "%.0f %s",
                value, kUnits[unit]);
  return text;
}

std::string GroupedCount(uint64_t count) {
  std::string digits = std::to_string(count), text;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i != 0 && (digits.size() - i) % 3 == 0) text.push_back(',');
    text.push_back(digits[i]);
  }
  return text;
}

}  // namespace zelto

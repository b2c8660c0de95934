// How much memory this process may use, and how figures of bytes are shown.
//
// The budget is the least of the machine's physical memory, the process's
// address-space and data limits (ulimit -v, ulimit -d) and the memory limit
// of its control group (a container or a systemd slice). An input whose
// size is not known before it is read (a compressed file) is held against
// it, so that a file of a few megabytes that would unpack to more than the
// machine holds is refused with the figure, rather than read until the
// kernel kills the program.
#pragma once

#include <cstdint>
#include <string>

namespace zelto {

struct MemoryBudget {
  uint64_t Bytes = 0;
  // What sets it, for messages: "this machine's memory", "the address-space
  // limit (ulimit -v)", "the data-size limit (ulimit -d)", "the control
  // group's memory limit".
  std::string Source;
};

MemoryBudget UsableMemory();

// Bytes as a message shows them: "512 bytes", "3.2 MB", "11.5 GB" (decimal
// units, three significant digits at most).
std::string ByteFigure(uint64_t bytes);

// A count with thousands separated: "2,400,000,000".
std::string GroupedCount(uint64_t count);

}  // namespace zelto

// The fixed slots of live temporaries and the signal handler that removes
// them.
#include "base/live_temporaries.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace zelto {
namespace {

constexpr int kSlots = 32;
constexpr size_t kNameBytes = 256;  // a file name's limit on Linux, and its terminator

enum SlotState : int { Free, Filling, Live };

struct Slot {
  std::atomic<int> State{Free};
  int DirectoryFd = -1;
  char Name[kNameBytes] = {};
};

static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads the slot states");

Slot gSlots[kSlots];

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXCPU};

void OnStopSignal(int signal) {
  const int savedErrno = errno;
  RemoveLiveTemporaries();
  // Die of the same signal, so the parent learns that the program was
  // stopped rather than that it failed.
  ::signal(signal, SIG_DFL);
  ::raise(signal);
  errno = savedErrno;
}

}  // namespace

sigset_t StopSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : kStopSignals) sigaddset(&set, signal);
  return set;
}

int RememberTemporary(int directoryFd, const char* name) {
  const size_t length = std::strlen(name);
  if (length == 0 || length >= kNameBytes) return -1;
  for (int slot = 0; slot < kSlots; ++slot) {
    int expected = Free;
    if (!gSlots[slot].State.compare_exchange_strong(expected, Filling)) continue;
    gSlots[slot].DirectoryFd = directoryFd;
    std::memcpy(gSlots[slot].Name, name, length + 1);
    gSlots[slot].State.store(Live, std::memory_order_release);
    return slot;
  }
  return -1;
}

void ForgetTemporary(int slot) {
  if (slot < 0 || slot >= kSlots) return;
  gSlots[slot].State.store(Free, std::memory_order_release);
}

void RemoveLiveTemporaries() {
  for (Slot& slot : gSlots)
    if (slot.State.load(std::memory_order_acquire) == Live)
      ::unlinkat(slot.DirectoryFd, slot.Name, 0);
}

void RemoveTemporariesOnSignals() {
  ::signal(SIGXFSZ, SIG_IGN);
  for (const int signal : kStopSignals) {
    struct sigaction old {};
    if (::sigaction(signal, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    // The other stop signals wait while one is being handled.
    action.sa_mask = StopSignalSet();
    ::sigaction(signal, &action, nullptr);
  }
}

StopSignalsHeld::StopSignalsHeld() {
  const sigset_t held = StopSignalSet();
  ::pthread_sigmask(SIG_BLOCK, &held, &saved_);
}

StopSignalsHeld::~StopSignalsHeld() {
  ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
}

}  // namespace zelto

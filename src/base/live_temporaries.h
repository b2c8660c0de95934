// Temporary files that are being written, known to a signal handler so that
// a program stopped by SIGINT, SIGTERM, SIGHUP, SIGQUIT or SIGXCPU (a CPU
// time limit) removes them before it dies.
//
// This registry is the one piece of process-wide state outside Trivex: a
// signal handler receives nothing but the signal's number, so what it has to
// clean up must be reachable from static storage. It holds no more than the
// folder and name of each live temporary, in fixed slots that the handler
// reads without locks or allocation.
#pragma once

#include <signal.h>

namespace zelto {

// Records `name` in the folder open as `directoryFd` (which the caller keeps
// open until it forgets the entry). The slot number, or -1 when every slot is
// taken or the name is too long to record.
int RememberTemporary(int directoryFd, const char* name);

// The temporary of `slot` was renamed or removed by its owner.
void ForgetTemporary(int slot);

// Removes every live temporary. Async-signal-safe.
void RemoveLiveTemporaries();

// Makes the stop signals remove the live temporaries and then end the
// program by the same signal, so its parent sees how it ended (a shell
// reports 130 or 143). A signal the program was started with ignored stays
// ignored. SIGXFSZ (a file size limit) is ignored, so that a write past the
// limit fails with EFBIG and the writer says so, naming the file, instead of
// the program dying. Called once by each program's main.
void RemoveTemporariesOnSignals();

// The stop signals: SIGINT, SIGTERM, SIGHUP, SIGQUIT and SIGXCPU.
sigset_t StopSignalSet();

// Holds the stop signals back for its lifetime, so that a step that
// must not be cut in two (creating and recording a temporary, renaming it
// and forgetting it, copying into a file in place) runs whole; a signal that
// arrives meanwhile is handled afterwards.
class StopSignalsHeld {
 public:
  StopSignalsHeld();
  ~StopSignalsHeld();
  StopSignalsHeld(const StopSignalsHeld&) = delete;
  StopSignalsHeld& operator=(const StopSignalsHeld&) = delete;

 private:
  sigset_t saved_;
};

}  // namespace zelto

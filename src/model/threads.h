// How many threads one conversion may use, and a helper that runs a piece of
// work on each of them. Threads help where there are cores and cost nothing
// where there are none: the count is the cores this process may run on
// (taskset and cgroups included). ZELTO_THREADS=N in the environment sets
// it; ZELTO_THREADS=1 keeps every step on the calling thread, so the files
// of both ways can be compared byte for byte.
#pragma once

#include <cstddef>
#include <functional>

namespace zelto {

// At least 1.
size_t ConversionThreads();

// Calls work(0) .. work(count - 1), each on a thread of its own (the last
// on the calling thread), and returns once all have returned. Where no
// thread can be started the pieces run in turn on the calling thread; the
// pieces must not depend on running side by side.
void RunPieces(size_t count, const std::function<void(size_t piece)>& work);

// Writes a zero byte into every page of `bytes` bytes of freshly allocated
// storage, in pieces side by side when there are many pages. The kernel
// clears a page when it is first touched, and for a buffer of many
// megabytes that clearing costs more than filling it: done here, it is
// shared among the cores instead of falling to the one thread that
// initialises the buffer.
void TouchPages(void* storage, size_t bytes);

}  // namespace zelto

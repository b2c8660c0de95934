// The names of the programs' temporary files, and the removal of those that
// a writer which died without cleaning up left behind.
//
// A temporary is named after the process that writes it:
//
//   .zelto-<machine>-<pid>-<start>-<random>.tmp
//
// <machine> tells this boot of this machine and its process-id namespace
// apart from every other (8 hex digits of a hash of the kernel's boot id
// and the namespace), <pid> and <start> are the writer's process id and its
// start time in clock ticks after boot (so a later process that got the same
// id is not taken for it). A process killed outright (SIGKILL, the kernel's
// out-of-memory killer) cannot remove its temporary; whoever next writes in
// that folder can tell from the name alone that its writer is gone, and
// removes it. A temporary of a live writer, of another machine sharing the
// folder, or of a name this scheme did not make is never touched.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace zelto {

// The part of a temporary's name that tells its writer: "<machine>-<pid>-<start>"
// for this process.
std::string TemporaryOwnerTag();

// A fresh temporary's name: `lead` ("." for a hidden one), "zelto-", the
// owner tag, a random part and `suffix` (".tmp").
std::string TemporaryFileName(std::string_view lead, std::string_view suffix);

// True when `name` is one of our temporaries whose writer, on this machine,
// is no longer alive.
bool IsStaleTemporary(std::string_view name);

// Removes the stale temporaries in `folder`, every time it is called (the
// batch calls it for the folders of a worker that died). How many were
// removed.
size_t RemoveStaleTemporaries(const std::string& folder);

// The same, at most once per folder in the life of this process: called
// before a temporary is made there, so that a folder of many files is read
// once and not at every export.
void RemoveStaleTemporariesOnce(const std::string& folder);

}  // namespace zelto

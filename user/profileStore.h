#pragma once
// The profile file on disk: reading it whole, and replacing it so that it is never lost.
// Every system call goes through the seam in systemCalls.h. Both raise EInOutError with
// the codes of ioErrors.h and leave no descriptor open; none is inherited by children.

#include <string>
#include <string_view>

namespace vantor {

// The whole contents of the file at `path` (followed through symbolic links). Opens it
// without blocking, so that a FIFO in its place cannot hang the program, and raises 5
// for anything but a regular file. Raises 8 at once for a file larger than a mebibyte
// whose size, twice over, exceeds the memory the process may still take (memoryBudget.h).
// Takes no lock.
std::string readProfileFile(const std::string& path);

// Replaces the file at `path` with `bytes`, as a whole or not at all: a reader, another
// copy of the program or a crash at any moment sees the old file or the new one. On
// failure the old file is left byte for byte as it was. In particular:
// - A directory or other non-regular file in its place, or a read-only file (no write
//   bit at all, or not writable for this user, so root is refused too), raises 5 before
//   anything is created.
// - A symbolic link is written through to its final target and stays a link; a dangling
//   one creates its target; a cycle raises 3.
// - An existing file keeps its permission bits and, where the program may set it, its
//   owner; a new file is readable and writable by its owner only. Hard links to the old
//   file and its extended attributes are not carried over.
// - Saves of two running copies do not interleave: a save holds a lock on the directory,
//   and raises 32 when another copy holds it for more than about a second.
// - The one case that is not atomic: where no new file can take the old one's place (a
//   read-only directory holding a writable file, a file bind-mounted into place), the
//   file is rewritten in place, so that saving still works where it did before.
void writeProfileFile(const std::string& path, std::string_view bytes);

// The hidden name under which a save prepares the new contents of `fileName`, beside it.
// A save that was killed can leave it behind; the next save removes it.
std::string temporaryNameFor(std::string_view fileName);

} // namespace vantor

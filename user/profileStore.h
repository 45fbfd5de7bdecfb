#pragma once
// The profile file on disk: reading it whole, and replacing it so that it is never lost.
// Their system calls go through the seam in systemCalls.h, which names the few that do
// not. Both raise EInOutError with
// the codes of ioErrors.h and leave no descriptor open; none is inherited by children.
//
// Bytes only: knows nothing of the record (uUser.h) nor of its format (profileFormat.h).
// Its code is in profileStore.cpp, the turns between copies (profileLock.h), the target's
// path (profileTarget.h) and what they share (storeSupport.h).

#include <span>
#include <string>
#include <string_view>

namespace vantor {

// The whole contents of the file at `path` (followed through symbolic links). Opens it
// without blocking, so that a FIFO in its place cannot hang the program, and raises 5
// for anything but a regular file. Raises 8 at once for a file larger than a mebibyte
// whose size, twice over, exceeds the memory the process may still take (memoryBudget.h).
// Takes no lock.
std::string readProfileFile(const std::string& path);

// Replaces the file at `path` with the `pieces`, as a whole or not at all: a reader, another
// copy of the program or a crash at any moment sees the old file or the new one. On
// failure the old file is left byte for byte as it was, with nothing left beside it, and
// the error raised is that of the first step that failed. In particular:
// - The new contents go to a new file beside the target (unnamed where the file system
//   allows, until it is given a hidden name of the form ".Users.txt.vantor-" and a random
//   suffix; else created under such a name), written whole, flushed to disk and closed,
//   each step checked; then renamed over the target, and the directory flushed. A failed
//   flush is never retried on the same file. A name somebody else took first is passed
//   by, and a file a killed save left under such a name is removed by the next save.
// - A directory or other non-regular file in its place, or a read-only file (no write
//   bit at all, or not writable for this user, so root is refused too), raises 5 before
//   anything is created.
// - A symbolic link is written through to its final target and stays a link; a dangling
//   one creates its target; a cycle raises 3. In a sticky folder anyone may write to, a
//   link or a file that belongs neither to the user nor to the folder's owner raises 5,
//   as the kernel refuses to follow such a link (fs.protected_symlinks) or to open such a
//   file for creating (fs.protected_regular): someone else put it there, and the profile
//   would land in their file.
// - An existing file keeps its mode (set-ID and sticky bits included), its access control
//   list (copied as the kernel keeps it) and, where the program may set it, its owner; a
//   new file is readable and writable by its owner only. Where the list cannot be given
//   to the new file, its group gets nothing, so that it never grants more than the old
//   one did. Hard links to the old file and its other extended attributes are not
//   carried over.
// - Saves of two running copies of the user take turns (profileLock.h): a save waits as
//   long as another copy's saves go on, and raises 32 once the profile has stayed
//   unchanged for several seconds while another held its turn. The turns are kept in a
//   lock file of the user's own, so no reader and no other user can hold saves up or
//   switch the turns off. A save tidies up only the user's own files, during its turn.
// - A directory the user may write to but not read (a drop box) takes saves too; the
//   rename in it cannot be flushed to disk.
// - The one case that is not atomic: where no new file can take the old one's place (a
//   read-only directory holding a writable file, a file bind-mounted into place), the
//   file is rewritten in place, so that saving still works where it did before. It is
//   the file that stands when the turn comes; one that somebody who takes no turns
//   with this user replaced while it was being rewritten raises 32.
// - Every descriptor is closed on every path, and none is inherited by a child process.
// The new contents come as pieces, written one after the other, so that no caller has to
// join a long text with the rest of the file first.
void writeProfileFile(const std::string& path, std::span<const std::string_view> pieces);

} // namespace vantor

#pragma once
// How running copies of the program take turns at saving the same profile. Part of the
// file on disk (profileStore.h): stands on storeSupport.h and ioErrors.h alone.

#include "storeSupport.h"

#include <string>

namespace vantor::store {

// A save's turn at the profile: a write lock on a lock file of the user's own, in a folder
// only the user may open (the user's runtime folder, $XDG_RUNTIME_DIR or /run/user/<uid>,
// else a private /tmp/vantor-<uid>), named after the folder the profile lies in (device
// and inode) and the profile's name there. Nobody else can open the lock file, so no
// reader and no other user can take the lock, switch it off or hold it; the profile's
// own file and folder carry no lock at all. A turn is held only while the lock actually
// is: nothing else counts as held.
//
// Copies take turns. A copy that has to wait says so with a lock of its own further on in
// the lock file, and the copy that holds the turn lets every copy that said so take it
// before it may save again. A copy waits as long as the profile keeps changing, and gives
// up with 32 only once it has not changed for several seconds while another held the turn.
//
// Copies of one user take turns whatever path leads them to the profile; copies of two
// users who may both write it do not (each has a lock of their own).
class SaveLock {
public:
    // Waits for the turn at the profile `target` names. Raises 5 when no folder of the
    // user's own can be had for the lock file, 32 as said above, and the codes of a
    // failed open for the lock file.
    explicit SaveLock(const Target& target);
    // Lets a waiting copy have its turn, then lets go; the lock file goes too when no
    // copy waits for it.
    ~SaveLock();
    SaveLock(const SaveLock&) = delete;
    SaveLock& operator=(const SaveLock&) = delete;

private:
    void handOver() noexcept;

    FileDescriptor folder_;
    std::string name_;
    FileDescriptor file_;
};

} // namespace vantor::store

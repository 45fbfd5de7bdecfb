#pragma once
// How running copies of the program take turns at saving the same profile.

#include "storeSupport.h"

namespace vantor::store {

// A save's hold on the profile: a write lock on the first byte of the profile file itself,
// which only those who may write the file can take. Anyone who may read it can take a read
// lock there, which no copy of the program does: a save pays it no heed, so that nobody
// but the profile's writers can hold saves up.
//
// Copies take turns. A copy that has to wait says so with a lock of its own further on in
// the file, and the copy that holds the file lets every copy that said so take its turn
// before it may save again. A save replaces the file, so a copy waiting on the old one
// moves on to the new one, and counts that as a sign that the others are getting on: it
// waits as long as the profile keeps changing, and gives up with 32 only once it has not
// changed for several seconds while another copy held it.
class SaveLock {
public:
    // Takes the lock on the file the existing target names, and updates target.existing to
    // the file locked (a save of another copy may have replaced it meanwhile).
    explicit SaveLock(Target& target);
    // Lets a waiting copy have its turn, then lets go.
    ~SaveLock();
    SaveLock(const SaveLock&) = delete;
    SaveLock& operator=(const SaveLock&) = delete;

    // The locked file, open for writing, for a save that has to rewrite it in place.
    const FileDescriptor& file() const noexcept { return file_; }
    // Lets go as the destructor does, but checks the close: for a save that wrote through
    // file(). Leaves errno when it fails.
    bool finish();

private:
    void handOver() noexcept;

    FileDescriptor file_;
};

} // namespace vantor::store

#pragma once
// Where a save goes: the file a profile's path finally names, its links followed. Part
// of the file on disk (profileStore.h): stands on storeSupport.h and ioErrors.h alone.

#include "storeSupport.h"

#include <string>

namespace vantor::store {

// The directory and name of the file `path` names, symbolic links followed (a relative
// link is read from the directory that holds it), and the file's status when there is
// one. Raises 3 for a cycle, and 5 for a link or a file in a shared folder that belongs to
// someone else (refuseOthersEntryInSharedFolder).
Target resolveTarget(const std::string& path);

// Updates target.existing to the file that stands under the target's name now, by the
// same rules; raises 5 for a symbolic link there.
void refreshTarget(Target& target);

// Raises 5 when `entry`, in `directory`, is in a sticky folder anyone may write to and
// belongs neither to the user nor to the folder's owner.
void refuseOthersEntryInSharedFolder(int directory, const struct stat& entry);

} // namespace vantor::store

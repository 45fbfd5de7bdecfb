#pragma once
// Where a save goes: the file a profile's path finally names, its links followed.

#include "storeSupport.h"

#include <string>

namespace vantor::store {

// The directory and name of the file `path` names, symbolic links followed (a relative
// link is read from the directory that holds it), and the file's status when there is
// one. Raises 3 for a cycle, and 5 for a link in a shared folder that the kernel would
// not follow either.
Target resolveTarget(const std::string& path);

} // namespace vantor::store

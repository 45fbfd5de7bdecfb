#pragma once
// How much memory the process may still take, so that a profile too large to hold is
// refused at once with "out of memory" rather than read until the system kills the program.
// Includes nothing of the program's own.

#include <cstdint>
#include <string>

namespace vantor {

// The least of what the system has available, what the process's own control groups leave
// it (/proc/self/cgroup) and what its address-space limit leaves it; as good as unlimited
// when none of them can be read. Reads the system's own figures, past the seam of
// systemCalls.h: they explain a size, they are no I/O of the profile.
std::uint64_t memoryAvailable();

// What the memory control groups named in the file `membership` (as /proc/self/cgroup:
// cgroup v2's line, v1's memory controller) leave of their limits, and those of every group
// above them, with the hierarchies mounted under `mounts` (v2 right there, v1's in
// "memory"); as good as unlimited without a limit.
std::uint64_t controlGroupLeaves(const std::string& membership, const std::string& mounts);

} // namespace vantor

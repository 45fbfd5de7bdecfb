#pragma once
// Memory pressure on demand: while a FailingAllocations lives, every operator new of at
// least `size` bytes throws std::bad_alloc, as it does when memory runs out. Qt's own
// buffers come from malloc and its objects are small, so only the program's large
// allocations (a copy of a whole text) fail. Linking failingAllocations.cpp into a test
// replaces the global operator new for that test.

#include <cstddef>

namespace vantor::testing {

class FailingAllocations {
public:
    explicit FailingAllocations(std::size_t size);
    ~FailingAllocations();
    FailingAllocations(const FailingAllocations&) = delete;
    FailingAllocations& operator=(const FailingAllocations&) = delete;
    int failures() const;
};

} // namespace vantor::testing

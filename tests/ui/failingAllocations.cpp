/*
 * Replaces the global operator new and delete with malloc and free, refusing requests by size. The
 * constructor sets the shared threshold and zeroes the count that operator new raises at each
 * refusal. The destructor lifts the threshold altogether instead of restoring an earlier one, so
 * lifetimes must not overlap.
 */
#include "failingAllocations.h"

#include <cstdlib>
#include <limits>
#include <new>

namespace {

std::size_t failFrom = std::numeric_limits<std::size_t>::max();
int failed = 0;

} // namespace

namespace vantor::testing {

FailingAllocations::FailingAllocations(std::size_t size) {
    failFrom = size;
    failed = 0;
}

FailingAllocations::~FailingAllocations() { failFrom = std::numeric_limits<std::size_t>::max(); }

int FailingAllocations::failures() const { return failed; }

} // namespace vantor::testing

void* operator new(std::size_t size) {
    if (size >= failFrom) {
        ++failed;
        throw std::bad_alloc();
    }
    // malloc(0) may return null, which would pass for exhausted memory.
    if (void* memory = std::malloc(size ? size : 1))
        return memory;
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

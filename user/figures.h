#pragma once
// The record's figures are signed 32-bit counters that wrap around on overflow,
// 2147483647 + 1 giving -2147483648, as the stored profiles expect. Includes nothing of
// the program's own.

#include <cstdint>

namespace vantor {

// Two's-complement addition without undefined behaviour.
constexpr std::int32_t wrappingAdd(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

constexpr std::int32_t wrappingMul(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

constexpr std::int32_t wrappingIncrement(std::int32_t a) {
    return wrappingAdd(a, 1);
}

} // namespace vantor

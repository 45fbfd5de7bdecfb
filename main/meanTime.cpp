/*
 * Folds one more viewing into a running mean with whole-number arithmetic alone.
 */
#include "meanTime.h"

#include "figures.h"

namespace vantor {
namespace {

// Exact rounding of a / b, halves to even, in 64 bits where every 32-bit quotient fits.
std::int64_t roundedQuotient(std::int64_t a, std::int64_t b) {
    std::int64_t quotient = a / b;
    const std::int64_t remainder = a % b;
    const std::int64_t twiceRemainder = 2 * (remainder < 0 ? -remainder : remainder);
    const std::int64_t divisor = b < 0 ? -b : b;
    // Mean 4, help 1 and 7 ticks give 11 / 2: quotient 5, a tie and odd, so the result is 6.
    const bool roundAway = twiceRemainder > divisor || (twiceRemainder == divisor && quotient % 2 != 0);
    // The sign comes from the operands because a truncated quotient can be 0: -3 / 4 becomes -1.
    if (remainder != 0 && roundAway)
        quotient += (a < 0) == (b < 0) ? 1 : -1;
    return quotient;
}

} // namespace

std::int32_t nextMeanTime(std::int32_t meanTime, std::int32_t help, std::int32_t ticks) {
    const std::int32_t dividend = wrappingAdd(wrappingMul(meanTime, help), ticks);
    const std::int32_t divisor = wrappingIncrement(help);
    if (divisor == 0) {
        if (dividend == 0)
            throw EInvalidOp();
        throw EZeroDivide();
    }
    // Only -2147483648 / -1 exceeds 32 bits, and it wraps back to -2147483648.
    return static_cast<std::int32_t>(
        static_cast<std::uint32_t>(roundedQuotient(dividend, divisor)));
}

} // namespace vantor

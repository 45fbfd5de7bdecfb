#pragma once
// The running mean of help viewings, in ticks.

#include <cstdint>
#include <stdexcept>

namespace vantor {

class EZeroDivide : public std::runtime_error {
public:
    EZeroDivide() : std::runtime_error("Floating point division by zero") {}
};

class EInvalidOp : public std::runtime_error {
public:
    EInvalidOp() : std::runtime_error("Invalid floating point operation") {}
};

// round((meanTime * help + ticks) / (help + 1)): the product, the sum and help + 1 wrap
// around in 32 bits like the stored figures; the quotient is rounded to the nearest whole
// number, halves to the even one, exactly; its low 32 bits are the result. Raises
// EZeroDivide when help + 1 is 0, EInvalidOp when the dividend is 0 too.
std::int32_t nextMeanTime(std::int32_t meanTime, std::int32_t help, std::int32_t ticks);

} // namespace vantor

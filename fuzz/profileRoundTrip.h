#pragma once
// The property the profile fuzzer checks on every input. The ordinary tests replay the
// seed corpus and every input the fuzzer ever found failing through the same check, so a
// finding stays fixed in builds without clang.
//
// For any bytes:
// - the reader accepts them or raises EInOutError 106; nothing else escapes it;
// - what the record held before does not change what the reader reads;
// - when it raises, the fields before the failing figure hold what was read and that
//   figure and the later ones what they held before, in file order;
// - what it accepts the writer saves, and reading that back gives the same record and,
//   written again, the same bytes.

#include <optional>
#include <string>
#include <string_view>

namespace vantor::fuzz {

// Nothing when `bytes` keep the property, else what broke, for a report.
std::optional<std::string> roundTripFailure(std::string_view bytes);

} // namespace vantor::fuzz

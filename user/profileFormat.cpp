#include "profileFormat.h"

#include "ioErrors.h"

#include <charconv>
#include <cstdint>
#include <optional>

namespace vantor {
namespace {

constexpr char endOfData = '\x1A';
constexpr std::string_view lineEnd = "\r\n";
constexpr std::size_t maxTokenLength = 32;

constexpr std::int32_t TUser::*figuresInFileOrder[] = {
    &TUser::MouseMove, &TUser::MouseDown, &TUser::Keyboard,
    &TUser::Advise,    &TUser::Help,      &TUser::MeanTime,
};

bool isBlank(char byte) {
    return static_cast<unsigned char>(byte) <= 32;
}

std::string withoutCarriageReturns(std::string_view line) {
    std::string value;
    value.reserve(line.size());
    for (;;) {
        const auto cr = line.find('\r');
        value.append(line.substr(0, cr));
        if (cr == std::string_view::npos)
            return value;
        line.remove_prefix(cr + 1);
    }
}

// The whole of `digits` as an unsigned 32-bit number, or nothing when it is anything else
// (empty, a sign, another byte, more than 32 bits).
std::optional<std::uint32_t> unsignedNumber(std::string_view digits, int base) {
    std::uint32_t value = 0;
    const char* const end = digits.data() + digits.size();
    const auto [stop, error] = std::from_chars(digits.data(), end, value, base);
    if (error != std::errc{} || stop != end)
        return std::nullopt;
    return value;
}

// The digits of a token introduced as hexadecimal, or nothing for any other token.
std::optional<std::string_view> hexDigits(std::string_view token) {
    for (const std::string_view prefix : {"0x", "0X", "$", "x", "X"})
        if (token.starts_with(prefix))
            return token.substr(prefix.size());
    return std::nullopt;
}

std::optional<std::int32_t> figureFromToken(std::string_view token) {
    const bool negative = token.starts_with('-');
    if (negative || token.starts_with('+'))
        token.remove_prefix(1);

    std::optional<std::uint32_t> magnitude;
    if (const auto digits = hexDigits(token)) {
        magnitude = unsignedNumber(*digits, 16);
    } else {
        magnitude = unsignedNumber(token, 10);
        const std::uint32_t decimalLimit = negative ? 2147483648u : 2147483647u;
        if (magnitude && *magnitude > decimalLimit)
            return std::nullopt;
    }
    if (!magnitude)
        return std::nullopt;
    // Negation in unsigned arithmetic: "-$80000000" wraps to itself instead of overflowing.
    return static_cast<std::int32_t>(negative ? 0u - *magnitude : *magnitude);
}

class ProfileReader {
public:
    explicit ProfileReader(std::string_view bytes)
        : rest_(bytes.substr(0, bytes.find(endOfData))) {}

    std::string readText() {
        const auto lf = rest_.find('\n');
        const auto line = rest_.substr(0, lf);
        rest_.remove_prefix(lf == std::string_view::npos ? rest_.size() : lf + 1);
        return withoutCarriageReturns(line);
    }

    std::int32_t readFigure() {
        while (!rest_.empty() && isBlank(rest_.front()))
            rest_.remove_prefix(1);
        std::size_t length = 0;
        while (length < rest_.size() && length < maxTokenLength && !isBlank(rest_[length]))
            ++length;
        const auto token = rest_.substr(0, length);
        rest_.remove_prefix(length);
        if (token.empty())
            return 0;
        const auto figure = figureFromToken(token);
        if (!figure)
            throw EInOutError(ioCode::invalidNumericInput);
        skipRestOfLine();
        return *figure;
    }

private:
    void skipRestOfLine() {
        const auto lf = rest_.find('\n');
        rest_.remove_prefix(lf == std::string_view::npos ? rest_.size() : lf + 1);
    }

    std::string_view rest_;
};

bool fitsOnOneLine(std::string_view text) {
    return text.find_first_of("\r\n\x1A") == std::string_view::npos;
}

void appendLine(std::string& out, std::string_view value) {
    out.append(value);
    out.append(lineEnd);
}

} // namespace

void parseProfile(std::string_view bytes, TUser& user) {
    ProfileReader reader(bytes);
    user.Name = reader.readText();
    user.Password = reader.readText();
    for (const auto figure : figuresInFileOrder)
        user.*figure = reader.readFigure();
}

std::string formatProfile(const TUser& user) {
    if (!fitsOnOneLine(user.Name) || !fitsOnOneLine(user.Password))
        throw EInOutError(ioCode::invalidData);
    constexpr std::size_t longestFigureLine = 11 + lineEnd.size(); // "-2147483648" CR LF
    std::string out;
    out.reserve(user.Name.size() + user.Password.size() +
                (2 + std::size(figuresInFileOrder)) * longestFigureLine);
    appendLine(out, user.Name);
    appendLine(out, user.Password);
    for (const auto figure : figuresInFileOrder) {
        char digits[16];
        const auto end = std::to_chars(std::begin(digits), std::end(digits), user.*figure).ptr;
        appendLine(out, std::string_view(digits, static_cast<std::size_t>(end - digits)));
    }
    return out;
}

} // namespace vantor

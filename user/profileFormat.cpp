#include "profileFormat.h"

#include "ioErrors.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
#include <utility>

namespace vantor {
namespace {

constexpr char endOfData = '\x1A';
constexpr std::string_view lineEnd = "\r\n";
constexpr std::size_t maxTokenLength = 32;

constexpr std::int32_t UserFields::*figuresInFileOrder[] = {
    &UserFields::MouseMove, &UserFields::MouseDown, &UserFields::Keyboard,
    &UserFields::Advise,    &UserFields::Help,      &UserFields::MeanTime,
};

bool isBlank(char byte) {
    return static_cast<unsigned char>(byte) <= 32;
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

// A line as the file holds it, without its line end; lone CRs, to be dropped, may remain.
struct Line {
    std::string_view bytes;
    bool hasCarriageReturn;
};

std::string textOf(Line line) {
    std::string text(line.bytes);
    if (line.hasCarriageReturn)
        std::erase(text, '\r');
    return text;
}

// The name is the first line, so it already stands at the start of the bytes: with its CRs
// squeezed out and the rest cut off, their buffer becomes the name without a copy, unless
// it holds much more than the name.
std::string nameFrom(std::string&& bytes, Line line) {
    auto end = bytes.begin() + static_cast<std::ptrdiff_t>(line.bytes.size());
    if (line.hasCarriageReturn)
        end = std::remove(bytes.begin(), end, '\r');
    const auto length = static_cast<std::size_t>(end - bytes.begin());
    if (2 * length < bytes.size())
        return bytes.substr(0, length);
    bytes.resize(length);
    return std::move(bytes);
}

class ProfileReader {
public:
    explicit ProfileReader(std::string_view bytes) : rest_(bytes) {}

    // The rest of the current line, which is then consumed with its line end. A CR does
    // not end a line; Ctrl-Z ends it and the data.
    Line takeLine() {
        const std::size_t lf = rest_.find('\n');
        std::string_view line = rest_.substr(0, lf);
        if (const std::size_t stop = line.find(endOfData); stop != std::string_view::npos) {
            line = line.substr(0, stop);
            rest_ = {};
        } else {
            rest_.remove_prefix(lf == std::string_view::npos ? rest_.size() : lf + 1);
        }
        // The usual CR, the one of CR LF, needs no squeezing out.
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        return {line, line.find('\r') != std::string_view::npos};
    }

    // The next figure, or nothing when its token is not a number.
    std::optional<std::int32_t> readFigure() {
        while (!rest_.empty() && isBlank(rest_.front())) {
            if (rest_.front() == endOfData)
                rest_ = {};
            else
                rest_.remove_prefix(1);
        }
        std::size_t length = 0;
        while (length < rest_.size() && length < maxTokenLength && !isBlank(rest_[length]))
            ++length;
        if (length == 0)
            return 0; // the end of the data
        const auto figure = figureFromToken(rest_.substr(0, length));
        rest_.remove_prefix(length);
        if (figure)
            takeLine(); // what follows the token on its line is dropped
        return figure;
    }

private:
    std::string_view rest_;
};

void appendLine(std::string& out, std::string_view value) {
    out.append(value);
    out.append(lineEnd);
}

} // namespace

bool fitsOnOneLine(std::string_view text) noexcept {
    constexpr auto npos = std::string_view::npos;
    return text.find('\n') == npos && text.find('\r') == npos && text.find(endOfData) == npos;
}

void parseProfile(std::string bytes, UserFields& user) {
    ProfileReader reader(bytes);
    const Line name = reader.takeLine();
    std::string password = textOf(reader.takeLine());
    std::int32_t figures[std::size(figuresInFileOrder)]{};
    std::size_t figuresRead = 0;
    bool invalid = false;
    while (figuresRead < std::size(figures) && !invalid) {
        if (const auto figure = reader.readFigure())
            figures[figuresRead++] = *figure;
        else
            invalid = true;
    }

    // Stored only now, so that the name may take over the bytes the reader was reading.
    user.Name = nameFrom(std::move(bytes), name);
    user.Password = std::move(password);
    for (std::size_t i = 0; i < figuresRead; ++i)
        user.*figuresInFileOrder[i] = figures[i];
    if (invalid)
        throw EInOutError(ioCode::invalidNumericInput);
}

std::array<std::string_view, 2> profilePieces(const UserFields& user, std::string& rest) {
    if (!fitsOnOneLine(user.Name) || !fitsOnOneLine(user.Password))
        throw EInOutError(ioCode::invalidData);
    constexpr std::size_t longestFigureLine = 11 + lineEnd.size(); // "-2147483648" CR LF
    rest.clear();
    rest.reserve(2 * lineEnd.size() + user.Password.size() +
                 std::size(figuresInFileOrder) * longestFigureLine);
    rest.append(lineEnd);
    appendLine(rest, user.Password);
    for (const auto figure : figuresInFileOrder) {
        char digits[16];
        const auto end = std::to_chars(std::begin(digits), std::end(digits), user.*figure).ptr;
        appendLine(rest, std::string_view(digits, static_cast<std::size_t>(end - digits)));
    }
    return {user.Name, rest};
}

std::string formatProfile(const UserFields& user) {
    std::string rest;
    const auto [name, afterName] = profilePieces(user, rest);
    std::string out;
    out.reserve(name.size() + afterName.size());
    return out.append(name).append(afterName);
}

} // namespace vantor

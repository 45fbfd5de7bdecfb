/*
 * Checks the profile reader and writer on one input by reading it twice, into two records with
 * different contents, so that a value left over from before shows as a difference. Accepted bytes
 * go on to be saved and read back; refused ones are compared field by field to find where reading
 * stopped. The first broken rule is returned as text.
 */
#include "profileRoundTrip.h"

#include "ioErrors.h"
#include "profileFormat.h"
#include "uUser.h"

#include <array>
#include <cstddef>

namespace vantor::fuzz {
namespace {

struct Outcome {
    TUser user;
    int code = 0; // 0: accepted
};

// Reads into a copy, so after a failure the outcome still shows which fields were replaced. Any
// exception but EInOutError passes through to the caller.
Outcome parsed(std::string_view bytes, const TUser& before) {
    Outcome outcome{before};
    try {
        parseProfile(std::string(bytes), outcome.user);
    } catch (const EInOutError& error) {
        outcome.code = error.ErrorCode;
    }
    return outcome;
}

// Two records that differ in every field, so that a field the reader left alone shows.
TUser emptyRecord() {
    return {};
}

TUser filledRecord() {
    TUser user;
    user.Name = "old name";
    user.Password = "old password";
    user.MouseMove = 101;
    user.MouseDown = 102;
    user.Keyboard = 103;
    user.Advise = 104;
    user.Help = 105;
    user.MeanTime = 106;
    return user;
}

constexpr std::size_t fieldCount = 8;
using Fields = std::array<std::string, fieldCount>;

// Keeps file order, which failedInFileOrder relies on. A field counted in fieldCount but missing
// here would be an empty string for both records and so pass as kept.
Fields fieldsOf(const TUser& user) {
    return {user.Name,
            user.Password,
            std::to_string(user.MouseMove),
            std::to_string(user.MouseDown),
            std::to_string(user.Keyboard),
            std::to_string(user.Advise),
            std::to_string(user.Help),
            std::to_string(user.MeanTime)};
}

// A failed read from two different starting records: every field was either read (the
// same in both) or kept (each its own old value), and the kept ones follow the read ones.
std::optional<std::string> failedInFileOrder(const Outcome& fromEmpty, const Outcome& fromFilled) {
    const Fields empty = fieldsOf(emptyRecord());
    const Fields filled = fieldsOf(filledRecord());
    const Fields a = fieldsOf(fromEmpty.user);
    const Fields b = fieldsOf(fromFilled.user);
    bool keeping = false;
    for (std::size_t i = 0; i < fieldCount; ++i) {
        // The two starting values differ, so a value read alike into both can equal at most one of
        // them and isn't mistaken for a kept one.
        const bool kept = a[i] == empty[i] && b[i] == filled[i];
        if (!kept && a[i] != b[i])
            return "field " + std::to_string(i + 1) + " depends on the record read into";
        if (keeping && !kept)
            return "field " + std::to_string(i + 1) + " was read after an earlier one failed";
        // If the Keyboard figure fails, indexes 0 to 3 are read and this turns true at 4; a read
        // field at 5 to 7 is then reported.
        keeping = keeping || kept;
    }
    // Texts never fail, so the failing field is a figure, and it keeps its old value.
    if (a[0] != b[0] || a[1] != b[1])
        return "a failed read left a text unread";
    if (!keeping)
        return "a failed read replaced every field";
    return std::nullopt;
}

std::optional<std::string> savedAndReadBack(const TUser& accepted) {
    std::string saved;
    try {
        saved = formatProfile(accepted);
    } catch (const EInOutError& error) {
        return "the writer refused an accepted record with " + std::to_string(error.ErrorCode);
    }
    // Starting from the filled record lets a field that the second read leaves alone show its old
    // value.
    const Outcome again = parsed(saved, filledRecord());
    if (again.code != 0)
        return "a saved record failed to read back with " + std::to_string(again.code);
    if (!(again.user == accepted))
        return "a saved record read back different";
    if (formatProfile(again.user) != saved)
        return "a record read back saved to different bytes";
    return std::nullopt;
}

} // namespace

std::optional<std::string> roundTripFailure(std::string_view bytes) {
    const Outcome fromEmpty = parsed(bytes, emptyRecord());
    const Outcome fromFilled = parsed(bytes, filledRecord());
    if (fromEmpty.code != fromFilled.code)
        return "the outcome depends on the record read into";
    // The codes are equal from here on, so testing one covers both reads.
    if (fromEmpty.code == 0) {
        if (!(fromEmpty.user == fromFilled.user))
            return "an accepted read depends on the record read into";
        return savedAndReadBack(fromEmpty.user);
    }
    if (fromEmpty.code != ioCode::invalidNumericInput)
        return "the reader raised " + std::to_string(fromEmpty.code);
    return failedInFileOrder(fromEmpty, fromFilled);
}

} // namespace vantor::fuzz

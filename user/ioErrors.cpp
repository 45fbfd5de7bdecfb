/*
 * Turns an errno value into an ioCode number, and such a number into the text an EInOutError
 * carries. The two steps are separate: ioErrorCode searches a constant table, while the
 * constructor passes whatever code it is given to ioErrorMessage. Nothing here reads errno itself,
 * so the caller hands the value in.
 */
#include "ioErrors.h"

#include <algorithm>
#include <cerrno>
#include <iterator>

namespace vantor {
namespace {

// The circumstance a row applies in; most apply whatever the circumstance.
enum class When { Always, Reading, Writing, DirectoryPresent, DirectoryMissing };

struct ErrnoRow {
    int osError;
    When when;
    int code;
};

// Searched from the top, and the first match wins. ENOENT and EIO have two rows each, whose
// conditions exclude each other, so their order is free; an Always row above a conditional one for
// the same errno would hide it.
constexpr ErrnoRow errnoCodes[] = {
    {ENOENT, When::DirectoryPresent, ioCode::fileNotFound},
    {ENOENT, When::DirectoryMissing, ioCode::pathNotFound},
    {ENOTDIR, When::Always, ioCode::pathNotFound},
    {ENAMETOOLONG, When::Always, ioCode::pathNotFound},
    {ELOOP, When::Always, ioCode::pathNotFound},
    {EMFILE, When::Always, ioCode::tooManyOpenFiles},
    {ENFILE, When::Always, ioCode::tooManyOpenFiles},
    {EACCES, When::Always, ioCode::accessDenied},
    {EPERM, When::Always, ioCode::accessDenied},
    {EROFS, When::Always, ioCode::accessDenied},
    {EISDIR, When::Always, ioCode::accessDenied},
    // Opening a socket, or a device without a driver: not a regular file either.
    {ENXIO, When::Always, ioCode::accessDenied},
    {ETXTBSY, When::Always, ioCode::sharingViolation},
    {EBUSY, When::Always, ioCode::sharingViolation},
    {ENOSPC, When::Always, ioCode::diskFull},
    {EDQUOT, When::Always, ioCode::diskFull},
    {EFBIG, When::Always, ioCode::diskFull},
    {EIO, When::Writing, ioCode::writeFault},
    {EIO, When::Reading, ioCode::readFault},
    {ENOMEM, When::Always, ioCode::notEnoughMemory},
};

bool applies(When when, Transfer transfer, bool directoryMissing) {
    switch (when) {
    case When::Always:
        return true;
    case When::Reading:
        return transfer == Transfer::Reading;
    case When::Writing:
        return transfer == Transfer::Writing;
    case When::DirectoryPresent:
        return !directoryMissing;
    case When::DirectoryMissing:
        return directoryMissing;
    }
    return false;
}

} // namespace

// Level 0 is this constructor's own return address, which lies in the code constructing the
// exception only because the constructor is not inlined.
EInOutError::EInOutError(int errorCode)
    : std::runtime_error(ioErrorMessage(errorCode)), ErrorCode(errorCode),
      RaiseAddress(__builtin_return_address(0)) {}

int ioErrorCode(int osError, Transfer transfer, bool directoryMissing) {
    const auto row =
        std::find_if(std::begin(errnoCodes), std::end(errnoCodes), [&](const ErrnoRow& candidate) {
            return candidate.osError == osError &&
                   applies(candidate.when, transfer, directoryMissing);
        });
    // An errno without a row, such as EINVAL, becomes 1117. ENOENT with directoryMissing true
    // fails the first row and matches the second, giving 3.
    return row == std::end(errnoCodes) ? ioCode::deviceError : row->code;
}

std::string ioErrorMessage(int errorCode) {
    switch (errorCode) {
    case ioCode::fileNotFound:
        return "File not found";
    case ioCode::pathNotFound:
        return "Μη αποδεκτό όνομα αρχείου";
    case ioCode::tooManyOpenFiles:
        return "Too many open files";
    case ioCode::accessDenied:
        return "File access denied";
    case ioCode::invalidNumericInput:
        return "Invalid numeric input";
    default:
        // Codes without a text of their own end here: ENOSPC maps to 112 and reads "I/O error
        // 112".
        return "I/O error " + std::to_string(errorCode);
    }
}

} // namespace vantor

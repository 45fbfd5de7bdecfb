#pragma once
// The error a failed load or save raises, its codes and their messages, and how the
// operating system's errors map onto them. The codes are the ones the profile's users know
// from the original platform, so each message means what it says; a raw errno is never
// passed through (errno 5 would read "File access denied").
//
// At the bottom of the record's code: every other unit of it may include this one, and
// this one includes none of them.

#include <stdexcept>
#include <string>

namespace vantor {

// The I/O error of a failed load or save. ErrorCode chooses the message:
//   2 "File not found", 3 (Greek) "invalid file name", 4 "Too many open files",
//   5 "File access denied", 106 "Invalid numeric input", any other "I/O error <code>".
class EInOutError : public std::runtime_error {
public:
    // Records the address of the code that raised it, for the start-up error box.
    [[gnu::noinline]] explicit EInOutError(int errorCode);

    int ErrorCode;
    const void* RaiseAddress;
};

// The message the program shows for an I/O error code (8-bit text, the Greek one UTF-8).
std::string ioErrorMessage(int errorCode);

namespace ioCode {
inline constexpr int fileNotFound = 2;
inline constexpr int pathNotFound = 3;
inline constexpr int tooManyOpenFiles = 4;
inline constexpr int accessDenied = 5;
inline constexpr int notEnoughMemory = 8;
inline constexpr int invalidData = 13;
inline constexpr int writeFault = 29;
inline constexpr int readFault = 30;
inline constexpr int sharingViolation = 32;
inline constexpr int invalidNumericInput = 106;
inline constexpr int diskFull = 112;
inline constexpr int deviceError = 1117;
} // namespace ioCode

// Which way the failed operation moved the profile: EIO is a read fault or a write fault.
enum class Transfer { Reading, Writing };

// The code for operating-system error `osError`. `directoryMissing` tells the two kinds
// of ENOENT apart: the file's directory is gone (3) or only the file is missing (2).
int ioErrorCode(int osError, Transfer transfer, bool directoryMissing);

} // namespace vantor

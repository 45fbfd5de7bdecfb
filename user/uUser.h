#pragma once
// The user record: the program's whole model of its one user, and its eight-line file.
//
// Contract:
// - LoadFromFile replaces the fields in file order (reading rules: profileFormat.h); when
//   it raises, the fields read before the failing one keep their new values and the later
//   ones their old values. The file is read whole before any field changes, and the two
//   texts are replaced together: a file that cannot be opened or read changes nothing, nor
//   does one too large to hold in memory (8); only a figure can fail once the texts are
//   replaced (106). loadReplacedTexts tells the two apart.
// - SaveToFile replaces the file as a whole or not at all (see profileStore.h). It refuses
//   with 13 a Name or Password holding CR, LF or byte 26, which the file cannot hold.
// - Both raise EInOutError (codes: ioErrors.h) and swallow no error.

#include <cstdint>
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

// Whether a load that raised `error` had already replaced Name and Password; if not, it
// changed no field.
bool loadReplacedTexts(const EInOutError& error) noexcept;

class TUser {
public:
    std::string Name;
    std::string Password;
    std::int32_t MouseMove = 0;
    std::int32_t MouseDown = 0;
    std::int32_t Keyboard = 0;
    std::int32_t Advise = 0;
    std::int32_t Help = 0;
    std::int32_t MeanTime = 0;

    void LoadFromFile(const std::string& fileName);
    void SaveToFile(const std::string& fileName) const;

    friend bool operator==(const TUser&, const TUser&) = default;
};

} // namespace vantor

#include "uUser.h"

#include "ioErrors.h"
#include "profileFormat.h"
#include "profileStore.h"

#include <new>

namespace vantor {

bool loadReplacedTexts(const EInOutError& error) noexcept {
    return error.ErrorCode == ioCode::invalidNumericInput;
}

void TUser::LoadFromFile(const std::string& fileName) {
    try {
        parseProfile(readProfileFile(fileName), *this);
    } catch (const std::bad_alloc&) {
        // A file too large to hold in memory is an I/O error like any other.
        throw EInOutError(ioCode::notEnoughMemory);
    }
}

void TUser::SaveToFile(const std::string& fileName) const {
    std::string rest;
    writeProfileFile(fileName, profilePieces(*this, rest));
}

} // namespace vantor

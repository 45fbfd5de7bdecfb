#include "uUser.h"

namespace vantor {

EInOutError::EInOutError(int errorCode)
    : std::runtime_error(ioErrorMessage(errorCode)), ErrorCode(errorCode),
      RaiseAddress(__builtin_return_address(0)) {}

std::string ioErrorMessage(int errorCode) { return "I/O error " + std::to_string(errorCode); }

void TUser::LoadFromFile(const std::string&) { throw EInOutError(2); }
void TUser::SaveToFile(const std::string&) const { throw EInOutError(5); }

} // namespace vantor

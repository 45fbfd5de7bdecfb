#pragma once

#include <exception>

namespace vantor {

// Tells the user that the program cannot start: the "Application Error" box with a stop
// sign, naming the error's class, this executable, where in it the error was raised, and
// the error's message.
void reportStartupError(const std::exception& error);

} // namespace vantor

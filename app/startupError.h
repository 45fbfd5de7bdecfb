#pragma once

#include <exception>

namespace vantor {

// Tells the user that the program cannot start: the "Application Error" box with a stop
// sign, naming the error's class, this executable, where in it the error was raised, and
// the error's message. The code of an I/O error goes to the launcher too, on the descriptor
// VANTOR_REPORT_FD names, when it is set.
void reportStartupError(const std::exception& error);

} // namespace vantor

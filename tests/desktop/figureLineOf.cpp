// figureLineOf FILE: prints the line of the first figure in FILE that the program's own
// reader (parseProfile) refuses as not a number, or "none" when the profile loads. The
// reader tells only that a figure failed, so the line is found as the shortest run of
// whole lines from the start that fails to load: every figure before that line reads, and
// a line cut off at its end leaves no token cut short. The launcher's tests compare the
// line the launcher names with this one.

#include "ioErrors.h"
#include "profileFormat.h"
#include "uUser.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace {

bool loads(const std::string& bytes) {
    vantor::TUser user;
    try {
        vantor::parseProfile(bytes, user);
        return true;
    } catch (const vantor::EInOutError& error) {
        if (error.ErrorCode != vantor::ioCode::invalidNumericInput)
            throw;
        return false;
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: figureLineOf FILE\n", stderr);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (loads(bytes)) {
        std::puts("none");
        return 0;
    }
    std::size_t line = 1;
    for (std::size_t end = bytes.find('\n'); end != std::string::npos; end = bytes.find('\n', end + 1), ++line)
        if (!loads(bytes.substr(0, end + 1)))
            break;
    std::printf("%zu\n", line);
    return 0;
}

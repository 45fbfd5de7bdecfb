// libFuzzer entry: the profile reader and writer over arbitrary bytes (profileRoundTrip.h).

#include "profileRoundTrip.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (const auto failure = vantor::fuzz::roundTripFailure(bytes)) {
        std::fprintf(stderr, "profile round trip broken: %s\n", failure->c_str());
        std::abort(); // libFuzzer keeps the input as a crash artifact
    }
    return 0;
}

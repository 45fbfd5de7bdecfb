#pragma once
// What the user record holds: the two texts and six figures its profile keeps. Apart
// from the record itself (uUser.h), which loads and saves them, so that the profile's
// format (profileFormat.h) can read and write them without knowing the file. Includes
// nothing of the program's own.

#include <cstdint>
#include <string>

namespace vantor {

struct UserFields {
    std::string Name;
    std::string Password;
    std::int32_t MouseMove = 0;
    std::int32_t MouseDown = 0;
    std::int32_t Keyboard = 0;
    std::int32_t Advise = 0;
    std::int32_t Help = 0;
    std::int32_t MeanTime = 0;

    friend bool operator==(const UserFields&, const UserFields&) = default;
};

} // namespace vantor

#pragma once
// The password is never stored in clear: the profile keeps an Argon2id hash string.

#include <string>

namespace vantor {

// Whether the text is a hash string this program can have stored.
bool isPasswordHash(const std::string& text);

// The value to store for the password typed in the field, given the one stored now: an
// unchanged stored hash is kept, an empty password stays empty, anything else is hashed
// (so a password kept in clear by an older profile is hashed at the next save).
// Raises std::runtime_error when hashing fails (out of memory).
std::string passwordToStore(const std::string& typed, const std::string& stored);

} // namespace vantor

#pragma once
// The password is never stored in clear: the profile keeps an Argon2id hash string.

#include <optional>
#include <string>

namespace vantor {

// The value to store for the password typed in the field, given the one stored now: an
// unchanged stored hash is kept byte for byte, whatever its costs, and so is a hash of the
// program's own costs that the typed text verifies against (the same password typed
// again); an empty password stays empty; anything else is hashed (a password kept in clear
// by an older profile, or any typed password where the stored hash has other costs: the
// typed text is never verified against costs read from a file).
// Raises std::runtime_error when hashing fails (out of memory).
std::string passwordToStore(const std::string& typed, const std::string& stored);

// The hashing step: the hash string of a password, or nothing when the memory it needs
// cannot be had.
using PasswordHasher = std::optional<std::string> (*)(const std::string& password);

// Hashing goes through another hasher while this lives, so that a test can make it fail.
class ScopedPasswordHasher {
public:
    explicit ScopedPasswordHasher(PasswordHasher hasher);
    ~ScopedPasswordHasher();
    ScopedPasswordHasher(const ScopedPasswordHasher&) = delete;
    ScopedPasswordHasher& operator=(const ScopedPasswordHasher&) = delete;

private:
    PasswordHasher previous_;
};

} // namespace vantor

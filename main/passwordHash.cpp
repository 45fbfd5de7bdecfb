#include "passwordHash.h"

#include <sodium.h>

#include <stdexcept>

namespace vantor {
namespace {

std::optional<std::string> argon2idHash(const std::string& password) {
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, password.data(), password.size(),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return std::nullopt;
    return hash;
}

PasswordHasher currentHasher = argon2idHash;

void requireCryptography() {
    if (sodium_init() < 0)
        throw std::runtime_error("The password cannot be protected: no cryptography available");
}

std::string hashPassword(const std::string& password) {
    requireCryptography();
    std::optional<std::string> hash = currentHasher(password);
    if (!hash)
        throw std::runtime_error("Not enough memory to protect the password");
    return *std::move(hash);
}

// Verifying costs one Argon2 run, as hashing does. A verification that cannot get its
// memory counts as a mismatch: the password is then hashed anew, which reports the failure.
bool isPasswordOf(const std::string& hash, const std::string& password) {
    requireCryptography();
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

// A hash of any other costs has the file choose them, up to an hour of work or gibibytes
// of memory, so only a hash of the program's own costs is ever verified against.
bool hasOwnCosts(const std::string& hash) {
    return crypto_pwhash_str_needs_rehash(hash.c_str(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                          crypto_pwhash_MEMLIMIT_INTERACTIVE) == 0;
}

// Whether the text is a well-formed Argon2id hash string, of whatever costs.
bool isPasswordHash(const std::string& text) {
    // needs_rehash parses the string and tells a malformed one (-1) from a hash.
    return text.starts_with(crypto_pwhash_argon2id_STRPREFIX) &&
           crypto_pwhash_str_needs_rehash(text.c_str(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != -1;
}

} // namespace

std::string passwordToStore(const std::string& typed, const std::string& stored) {
    if (typed.empty())
        return typed;
    if (isPasswordHash(stored) && (typed == stored || (hasOwnCosts(stored) && isPasswordOf(stored, typed))))
        return stored;
    return hashPassword(typed);
}

ScopedPasswordHasher::ScopedPasswordHasher(PasswordHasher hasher) : previous_(currentHasher) {
    currentHasher = hasher;
}

ScopedPasswordHasher::~ScopedPasswordHasher() { currentHasher = previous_; }

} // namespace vantor

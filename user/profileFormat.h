#pragma once
// The profile's text format, over bytes in memory: one reader and one writer. Loading and
// saving a file (uUser.cpp, profileStore.h) are thin adapters over these two.
//
// The file is eight lines, each ended by CR LF: Name, Password (byte for byte), then the
// figures MouseMove, MouseDown, Keyboard, Advise, Help, MeanTime in plain decimal.
//
// Knows the record's fields (userFields.h) and its errors (ioErrors.h), not the record
// (uUser.h) nor the file on disk.

#include "userFields.h"

#include <array>
#include <string>
#include <string_view>

namespace vantor {

// Reads a profile into `user`, field by field in file order, by the program's reading
// rules, which accept far more than the writer produces, as hand-edited profiles need:
// - A line ends at LF or CR LF; any other CR is dropped. Byte 26 (Ctrl-Z) ends the data
//   wherever it stands. At the end of the data a text is empty and a figure 0.
// - A text is the whole rest of its line, any length, every other byte kept.
// - A figure skips every byte <= 32 (crossing lines), takes a token of at most 32 bytes
//   that are > 32, then drops the rest of its line. The token is decimal in the signed
//   32-bit range, or hexadecimal after "$", "x", "X", "0x" or "0X" taken as a 32-bit
//   pattern; either may have a "+" or "-" in front.
//   The launcher reads figures by these rules too, to name a bad one
//   (desktop/vantor-launcher.in); tests/user/figureCases.tsv holds both to the same cases.
// Raises EInOutError 106 ("Invalid numeric input") at the first token that is not a
// number: the fields before it hold their new values, it and the later ones their old.
// Takes the bytes by value: a caller that hands them over lets a long name keep their
// buffer instead of copying it.
void parseProfile(std::string bytes, UserFields& user);

// Whether `text` can be a line of the file: it holds no CR, LF or byte 26 (Ctrl-Z). Written
// out, any of them would shift every later line and could leave a profile that no longer
// loads. One scan per byte value, at memchr speed, without a copy.
bool fitsOnOneLine(std::string_view text) noexcept;

// The exact bytes of the profile file for `user`, as two pieces to write one after the
// other, so that a long Name goes out from the record itself and is never copied: the
// Name, then the rest of the file, which is built in `rest`. Raises EInOutError 13 when
// the Name or Password does not fit on one line.
std::array<std::string_view, 2> profilePieces(const UserFields& user, std::string& rest);

// The same bytes joined in one string. The program never needs them so: it is kept for
// the tests and the fuzzer's round trip, which compare whole files.
std::string formatProfile(const UserFields& user);

} // namespace vantor

#pragma once
// The user record: the program's whole model of its one user, and its eight-line file.
// Its fields are in userFields.h.
//
// Contract:
// - LoadFromFile replaces the fields in file order (reading rules: profileFormat.h); when
//   it raises, the fields read before the failing one keep their new values and the later
//   ones their old values. The file is read whole before any field changes, and the two
//   texts are replaced together: a file that cannot be opened or read changes nothing, nor
//   does one too large to hold in memory (8); only a figure can fail once the texts are
//   replaced (106). loadReplacedTexts tells the two apart.
// - SaveToFile replaces the file as a whole or not at all (see profileStore.h). It refuses
//   with 13 a Name or Password holding CR, LF or byte 26, which the file cannot hold.
// - Both raise EInOutError (codes: ioErrors.h) and swallow no error.
//
// On top of the record's code: it joins the fields' format (profileFormat.h) to the file
// on disk (profileStore.h), and no other unit of the record includes it.

#include "ioErrors.h"
#include "userFields.h"

#include <string>

namespace vantor {

// Whether a load that raised `error` had already replaced Name and Password; if not, it
// changed no field.
bool loadReplacedTexts(const EInOutError& error) noexcept;

class TUser : public UserFields {
public:
    void LoadFromFile(const std::string& fileName);
    void SaveToFile(const std::string& fileName) const;

    friend bool operator==(const TUser&, const TUser&) = default;
};

} // namespace vantor

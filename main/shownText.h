#pragma once
// A record text as an edit shows it. The record holds bytes; the edit shows them decoded
// as UTF-8, with invalid bytes as replacement characters. Text the user has not changed
// goes back to the record as the very bytes it came from, so a name that is not valid
// UTF-8 survives a save; edited text is stored as UTF-8.

#include <QString>

#include <string>

namespace vantor {

class ShownText {
public:
    // Decodes the bytes for showing.
    void show(const std::string& bytes);
    const QString& text() const { return text_; }

    // The bytes to store for the edit's current text.
    std::string bytesFor(const QString& text) const;

private:
    QString text_;
    std::string undecodable_; // the bytes shown, kept only when UTF-8 cannot give them back
};

// Equal texts, with a fast answer when both share the same characters.
bool sameText(const QString& a, const QString& b);

} // namespace vantor

/*
 * Decodes stored bytes for display and keeps the originals whenever decoding loses something, so
 * unedited text gives back its exact bytes.
 */
#include "shownText.h"

namespace vantor {

void ShownText::show(const std::string& bytes) {
    text_ = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    const QByteArray reencoded = text_.toUtf8();
    // A lone byte 0xFF decodes to U+FFFD, which encodes as three bytes, so the original is kept.
    const bool lossless = std::string_view(reencoded.constData(), reencoded.size()) == bytes;
    undecodable_ = lossless ? std::string() : bytes;
}

std::string ShownText::bytesFor(const QString& text) const {
    if (!undecodable_.empty() && sameText(text, text_))
        return undecodable_;
    const QByteArray utf8 = text.toUtf8();
    return std::string(utf8.constData(), static_cast<std::size_t>(utf8.size()));
}

bool sameText(const QString& a, const QString& b) {
    return a.size() == b.size() && (a.constData() == b.constData() || a == b);
}

} // namespace vantor

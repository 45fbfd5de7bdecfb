#include "fields/textEncoding.h"

#include <QStringDecoder>

#include <algorithm>
#include <array>

namespace vantor::ui {
namespace {

// Windows-1252 differs from Latin-1 only in 0x80 to 0x9F. Qt has the code page only
// through ICU, which turns the five undefined bytes into replacement characters, so the
// table is ours.
constexpr std::array<char16_t, 32> windows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, //
};

char16_t windows1252Character(unsigned char byte) {
    return byte >= 0x80 && byte < 0xA0 ? windows1252High[byte - 0x80] : char16_t(byte);
}

std::optional<char> windows1252Byte(char16_t character) {
    if (character < 0x80 || (character >= 0xA0 && character <= 0xFF))
        return char(character);
    const auto found = std::ranges::find(windows1252High, character);
    if (found == windows1252High.end())
        return std::nullopt;
    return char(0x80 + (found - windows1252High.begin()));
}

bool isUtf8Continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// Strict UTF-8, as Qt decodes it without loss: no overlong forms, no surrogates, nothing
// beyond U+10FFFF, no sequence cut off at the end. Qt's streaming decoder cannot say
// whether its input ended inside a character, so the check is a walk of our own; it
// holds no copy of the text.
bool isValidUtf8(std::string_view bytes) {
    const auto* at = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = at + bytes.size();
    while (at < end) {
        const unsigned char lead = *at;
        if (lead < 0x80) {
            ++at;
            continue;
        }
        int length = 0;
        unsigned char low = 0x80, high = 0xBF; // the range of the second byte
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        if (end - at < length || at[1] < low || at[1] > high)
            return false;
        for (int i = 2; i < length; ++i)
            if (!isUtf8Continuation(static_cast<char>(at[i])))
                return false;
        at += length;
    }
    return true;
}

bool hasHalfCharacter(QStringView text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            return true;
    }
    return false;
}

// Each half of a character standing alone becomes the replacement character.
QString wholeCharacters(QStringView text) {
    QString whole = text.toString();
    for (qsizetype i = 0; i < whole.size(); ++i) {
        if (whole[i].isHighSurrogate() && i + 1 < whole.size() && whole[i + 1].isLowSurrogate())
            ++i;
        else if (whole[i].isSurrogate())
            whole[i] = QChar::ReplacementCharacter;
    }
    return whole;
}

} // namespace

TextEncoding encodingOf(std::string_view bytes) {
    return isValidUtf8(bytes) ? TextEncoding::Utf8 : TextEncoding::Windows1252;
}

QString decode(std::string_view bytes, TextEncoding encoding) {
    if (encoding == TextEncoding::Utf8) {
        // QString::fromUtf8 would drop a byte order mark that opens the slice.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
        return decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    }
    QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    std::ranges::transform(bytes, text.begin(),
                           [](char byte) { return QChar(windows1252Character(static_cast<unsigned char>(byte))); });
    return text;
}

std::optional<std::string> encode(QStringView text, TextEncoding encoding) {
    if (encoding == TextEncoding::Utf8) {
        // QString would write half a character as '?'.
        const QByteArray utf8 = (hasHalfCharacter(text) ? wholeCharacters(text) : text).toUtf8();
        return std::string(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    }
    std::string bytes(static_cast<std::size_t>(text.size()), '\0');
    for (qsizetype i = 0; i < text.size(); ++i) {
        const std::optional<char> byte = windows1252Byte(text[i].unicode());
        if (!byte)
            return std::nullopt;
        bytes[static_cast<std::size_t>(i)] = *byte;
    }
    return bytes;
}

std::size_t characterStart(std::string_view bytes, std::size_t offset, TextEncoding encoding) {
    offset = std::min(offset, bytes.size());
    if (encoding == TextEncoding::Utf8)
        while (offset > 0 && offset < bytes.size() && isUtf8Continuation(bytes[offset]))
            --offset;
    return offset;
}

std::size_t encodedLength(QStringView text, TextEncoding encoding) {
    if (encoding == TextEncoding::Windows1252)
        return static_cast<std::size_t>(text.size());
    std::size_t length = 0;
    for (const QChar c : text)
        length += c.unicode() < 0x80 ? 1 : c.unicode() < 0x800 ? 2 : c.isSurrogate() ? 2 : 3;
    return length;
}

// A UTF-8 lead byte starts one UTF-16 position, or two for a character beyond the BMP.
qsizetype decodedLength(std::string_view bytes, TextEncoding encoding) {
    if (encoding == TextEncoding::Windows1252)
        return static_cast<qsizetype>(bytes.size());
    qsizetype length = 0;
    for (const char byte : bytes)
        if (!isUtf8Continuation(byte))
            length += static_cast<unsigned char>(byte) >= 0xF0 ? 2 : 1;
    return length;
}

std::size_t byteOfPosition(std::string_view bytes, qsizetype position, TextEncoding encoding) {
    if (encoding == TextEncoding::Windows1252)
        return std::min(static_cast<std::size_t>(std::max<qsizetype>(position, 0)), bytes.size());
    std::size_t at = 0;
    for (qsizetype passed = 0; at < bytes.size() && passed < position;) {
        passed += static_cast<unsigned char>(bytes[at]) >= 0xF0 ? 2 : 1;
        ++at;
        while (at < bytes.size() && isUtf8Continuation(bytes[at]))
            ++at;
    }
    return at;
}

std::string toUtf8(std::string_view bytes, TextEncoding encoding) {
    if (encoding == TextEncoding::Utf8)
        return std::string(bytes);
    constexpr std::size_t slice = 64 * 1024;
    std::string utf8;
    utf8.reserve(bytes.size() + bytes.size() / 8);
    for (std::size_t at = 0; at < bytes.size(); at += slice)
        utf8 += *encode(decode(bytes.substr(at, slice), encoding), TextEncoding::Utf8);
    return utf8;
}

} // namespace vantor::ui

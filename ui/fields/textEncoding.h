#pragma once
// How the bytes of a profile text become characters and back. A text that is valid UTF-8
// is UTF-8; any other text is Windows-1252, the code page older profiles were written in.
// Every byte has a character there: the five bytes the code page leaves undefined (0x81,
// 0x8D, 0x8F, 0x90, 0x9D) stand for the control characters of the same number, as
// Windows itself maps them, so decoding and encoding again gives back every byte.

#include <QString>

#include <optional>
#include <string>
#include <string_view>

namespace vantor::ui {

enum class TextEncoding { Utf8, Windows1252 };

// Decided for the whole text; bounded memory whatever its length.
TextEncoding encodingOf(std::string_view bytes);

// The bytes must be whole characters of the encoding (any bytes, for Windows-1252).
QString decode(std::string_view bytes, TextEncoding encoding);

// Empty when a character has no byte in Windows-1252; UTF-8 holds every character. Half
// of a character beyond the BMP standing alone (no edit leaves one, but a program may set
// one) is written as U+FFFD, never as '?'.
std::optional<std::string> encode(QStringView text, TextEncoding encoding);

// The byte offset of the character boundary at or before offset.
std::size_t characterStart(std::string_view bytes, std::size_t offset, TextEncoding encoding);

// Lengths in QString positions (UTF-16), and the byte where a position falls.
std::size_t encodedLength(QStringView text, TextEncoding encoding);
qsizetype decodedLength(std::string_view bytes, TextEncoding encoding);
std::size_t byteOfPosition(std::string_view bytes, qsizetype position, TextEncoding encoding);

// The same bytes in UTF-8, for a text that gains a character its code page lacks.
std::string toUtf8(std::string_view bytes, TextEncoding encoding);

} // namespace vantor::ui

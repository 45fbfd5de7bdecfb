// How profile bytes become characters and back: the encoding a text is taken to be in,
// what it shows, and that every byte comes back; then edits through the field, which
// keep the encoding where every character fits it.

#include "longTextEdit.h"
#include "textEncoding.h"
#include "typing.h"

#include <QTest>

using namespace vantor::ui;

// Lets the enum travel through a QVariant, which the "encoding" column and QFETCH rely on. The
// macro has to stand at global scope, hence the full name.
Q_DECLARE_METATYPE(vantor::ui::TextEncoding)

namespace {

// The size is passed explicitly, so a zero byte inside the text would not cut it short.
QByteArray bytesOf(const std::string& s) { return QByteArray(s.data(), static_cast<qsizetype>(s.size())); }
// Borrows the array's storage: the view is good only while the array lives and stays unchanged.
std::string_view viewOf(const QByteArray& b) { return std::string_view(b.constData(), static_cast<std::size_t>(b.size())); }

QByteArray allHighControlBytes() {
    QByteArray bytes;
    // The counter is an int because a signed char cannot hold 0x80 to 0x9F as positive values.
    for (int b = 0x80; b < 0xA0; ++b)
        bytes.append(char(b));
    return bytes;
}

} // namespace

class TextEncodingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void decoding_data();
    void decoding();
    void editing_data();
    void editing();
};

// The rows pin one rule: bytes that are well-formed UTF-8 from end to end are Utf8, and a single
// fault anywhere makes the whole text Windows1252.
void TextEncodingTest::decoding_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<TextEncoding>("encoding");
    QTest::addColumn<QString>("shown");
    using enum TextEncoding;
    QTest::newRow("empty") << QByteArray() << Utf8 << QString();
    QTest::newRow("ASCII") << QByteArray("ann") << Utf8 << QStringLiteral("ann");
    QTest::newRow("UTF-8") << QByteArray("\xce\xa1\xce\xad\xce\xbd\xce\xb1") << Utf8 << QStringLiteral("Ρένα");
    // Four bytes become one surrogate pair, so five bytes show as three UTF-16 units. The length
    // checks in decoding() count those units, not characters.
    QTest::newRow("UTF-8 beyond the BMP") << QByteArray("a\xf0\x9f\x98\x80") << Utf8 << QStringLiteral("a😀");
    // The mark is kept as a character, or it would be missing when the text is encoded again. The
    // literal is split because "ab" would otherwise be read as more hex digits of \xbf.
    QTest::newRow("UTF-8 opening with a byte order mark")
        << QByteArray("\xef\xbb\xbf" "ab") << Utf8 << QStringLiteral("\uFEFFab");
    QTest::newRow("Windows-1252") << QByteArray("M\xfcller J\xf6rg") << Windows1252 << QStringLiteral("Müller Jörg");
    QTest::newRow("Windows-1252 letters of 0x80-0x9F")
        << QByteArray("\x80\x8a\x9c\x9f") << Windows1252 << QStringLiteral("€ŠœŸ");
    // Windows-1252 gives these bytes no character, so each shows as the control character of the
    // same number and can be turned back.
    QTest::newRow("the five undefined bytes")
        << QByteArray("\x81\x8d\x8f\x90\x9d") << Windows1252 << QStringLiteral("\u0081\u008d\u008f\u0090\u009d");
    QTest::newRow("every byte of 0x80-0x9F") << allHighControlBytes() << Windows1252
        << QStringLiteral("€\u0081‚ƒ„…†‡ˆ‰Š‹Œ\u008dŽ\u008f\u0090‘’“”•–—˜™š›œ\u009džŸ");
    // C3 A9 alone would be é, but FC cannot occur in UTF-8, so C3 and A9 are shown as two separate
    // characters too.
    QTest::newRow("UTF-8 with one stray byte: all of it Windows-1252")
        << QByteArray("\xc3\xa9 \xfc") << Windows1252 << QStringLiteral("Ã© ü");
    QTest::newRow("a character cut off at the end") << QByteArray("ab\xc3") << Windows1252 << QStringLiteral("abÃ");
    // C0 AF would spell "/" in two bytes, and UTF-8 accepts only the shortest form.
    QTest::newRow("an overlong form") << QByteArray("\xc0\xaf") << Windows1252 << QStringLiteral("À¯");
    QTest::newRow("an encoded surrogate") << QByteArray("\xed\xa0\x80") << Windows1252 << QStringLiteral("í\u00a0€");
    // These bytes would give U+110000, one past the last code point.
    QTest::newRow("beyond U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << Windows1252 << QStringLiteral("ô\u0090€€");
    QTest::newRow("a lone continuation byte") << QByteArray("a\xa9") << Windows1252 << QStringLiteral("a©");
}

void TextEncodingTest::decoding() {
    QFETCH(QByteArray, bytes);
    QFETCH(TextEncoding, encoding);
    QFETCH(QString, shown);
    QCOMPARE(encodingOf(viewOf(bytes)), encoding);
    const QString decoded = decode(viewOf(bytes), encoding);
    QCOMPARE(decoded, shown);
    const std::optional<std::string> again = encode(decoded, encoding);
    // Leaves the test on failure, so the optional is not dereferenced below when encoding gave
    // nothing.
    QVERIFY(again);
    QCOMPARE(bytesOf(*again), bytes);
    // Both length functions must agree with the real conversions: UTF-16 units one way, bytes the
    // other.
    QCOMPARE(decodedLength(viewOf(bytes), encoding), decoded.size());
    QCOMPARE(encodedLength(decoded, encoding), static_cast<std::size_t>(bytes.size()));
}

void TextEncodingTest::editing_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("position"); // -1: the end
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("saved");
    QTest::newRow("ASCII, typed at the end") << QByteArray("ann") << -1 << "e" << QByteArray("anne");
    // Plain ASCII counts as UTF-8, so ü is saved as C3 BC and not as the single byte FC.
    QTest::newRow("ASCII gains an accented letter: UTF-8, as before")
        << QByteArray("ann") << -1 << "ü" << QByteArray("ann\xc3\xbc");
    QTest::newRow("UTF-8 stays UTF-8") << QByteArray("\xce\xa1\xce\xad\xce\xbd\xce\xb1") << -1 << "é"
        << QByteArray("\xce\xa1\xce\xad\xce\xbd\xce\xb1\xc3\xa9");
    QTest::newRow("Windows-1252, typed at the start") << QByteArray("M\xfcller") << 0 << "Ä" << QByteArray("\xc4M\xfcller");
    // The position counts characters of the shown text: 3 is after "Mül", so E9 lands between the
    // two l's.
    QTest::newRow("Windows-1252, typed in the middle") << QByteArray("M\xfcller") << 3 << "é" << QByteArray("M\xfcl\xe9ler");
    QTest::newRow("Windows-1252, typed at the end") << QByteArray("M\xfcller J\xf6rg") << -1 << "!" << QByteArray("M\xfcller J\xf6rg!");
    QTest::newRow("Windows-1252 gains the euro sign") << QByteArray("\xe9t\xe9") << -1 << "€" << QByteArray("\xe9t\xe9\x80");
    // Ω has no byte in Windows-1252, so the whole text is rewritten: the old ü also changes, from
    // FC to C3 BC.
    QTest::newRow("Windows-1252 gains a letter it lacks: all of it UTF-8")
        << QByteArray("M\xfcller") << -1 << "Ω" << QByteArray("M\xc3\xbcller\xce\xa9");
    QTest::newRow("the undefined bytes survive an edit")
        << QByteArray("\x81\x8d\x8f\x90\x9d") << 2 << "x" << QByteArray("\x81\x8dx\x8f\x90\x9d");
    QTest::newRow("every byte of 0x80-0x9F survives an edit") << allHighControlBytes() << -1 << "z"
        << allHighControlBytes() + "z";
    // C3 A9 must come back as the same two bytes, since they were shown as two characters and the
    // text stays Windows-1252.
    QTest::newRow("UTF-8 with a stray byte, typed at the end")
        << QByteArray("\xc3\xa9\xfc") << -1 << "!" << QByteArray("\xc3\xa9\xfc!");
}

void TextEncodingTest::editing() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, position);
    QFETCH(QString, typed);
    QFETCH(QByteArray, saved);
    LongTextEdit field;
    field.setBytes(std::string(viewOf(bytes)));
    QCOMPARE(bytesOf(field.bytes()), bytes); // nothing changes without an edit
    // Rows with -1 leave the cursor where setBytes() put it and expect the typing to land at the
    // end.
    if (position >= 0)
        field.setCursorPosition(position);
    // One key event is sent per UTF-16 unit, and each row types a character that fits in one unit.
    vantor::testing::type(field, typed);
    QCOMPARE(bytesOf(field.bytes()), saved);
}

QTEST_MAIN(TextEncodingTest)
#include "textEncodingTest.moc"

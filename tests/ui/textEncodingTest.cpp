// How profile bytes become characters and back: the encoding a text is taken to be in,
// what it shows, and that every byte comes back; then edits through the field, which
// keep the encoding where every character fits it.

#include "fields/longTextEdit.h"
#include "fields/textEncoding.h"
#include "typing.h"

#include <QTest>

using namespace vantor::ui;

// The macro specialises a Qt template, so it stands at global scope, with the enum's namespace
// spelled out.
Q_DECLARE_METATYPE(vantor::ui::TextEncoding)

namespace {

// Copies by length, not up to a terminator: everyByte() begins with a zero byte, which must
// survive the comparison.
QByteArray bytesOf(const std::string& s) { return QByteArray(s.data(), static_cast<qsizetype>(s.size())); }
// The view borrows the array's storage, so it holds only while that array lives unchanged.
std::string_view viewOf(const QByteArray& b) { return std::string_view(b.constData(), static_cast<std::size_t>(b.size())); }

QByteArray allHighControlBytes() {
    QByteArray bytes;
    for (int b = 0x80; b < 0xA0; ++b)
        bytes.append(char(b));
    return bytes;
}

// The counter is an int since it must reach 0x100 to end the loop, a value no byte can hold.
QByteArray everyByte() {
    QByteArray bytes;
    for (int b = 0; b < 0x100; ++b)
        bytes.append(char(b));
    return bytes;
}

} // namespace

// Qt Test calls each private slot as a test, except that a slot named with _data fills the table
// for its partner, which then runs once per row.
class TextEncodingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void decoding_data();
    void decoding();
    void editing_data();
    void editing();
    void halfCharactersNeverBecomeQuestionMarks();
};

void TextEncodingTest::decoding_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<TextEncoding>("encoding");
    QTest::addColumn<QString>("shown");
    using enum TextEncoding;
    QTest::newRow("empty") << QByteArray() << Utf8 << QString();
    QTest::newRow("ASCII") << QByteArray("ann") << Utf8 << QStringLiteral("ann");
    QTest::newRow("UTF-8") << QByteArray("\xce\xa1\xce\xad\xce\xbd\xce\xb1") << Utf8 << QStringLiteral("Ρένα");
    QTest::newRow("UTF-8 beyond the BMP") << QByteArray("a\xf0\x9f\x98\x80") << Utf8 << QStringLiteral("a😀");
    // The literal is in two pieces because a and b are hex digits and would otherwise be read as
    // part of the \xbf escape.
    QTest::newRow("UTF-8 opening with a byte order mark")
        << QByteArray("\xef\xbb\xbf" "ab") << Utf8 << QStringLiteral("\uFEFFab");
    QTest::newRow("Windows-1252") << QByteArray("M\xfcller J\xf6rg") << Windows1252 << QStringLiteral("Müller Jörg");
    QTest::newRow("Windows-1252 letters of 0x80-0x9F")
        << QByteArray("\x80\x8a\x9c\x9f") << Windows1252 << QStringLiteral("€ŠœŸ");
    // Each of these bytes shows as the control character of the same number, so encoding has
    // something to turn back into the byte.
    QTest::newRow("the five undefined bytes")
        << QByteArray("\x81\x8d\x8f\x90\x9d") << Windows1252 << QStringLiteral("\u0081\u008d\u008f\u0090\u009d");
    QTest::newRow("every byte of 0x80-0x9F") << allHighControlBytes() << Windows1252
        << QStringLiteral("€\u0081‚ƒ„…†‡ˆ‰Š‹Œ\u008dŽ\u008f\u0090‘’“”•–—˜™š›œ\u009džŸ");
    // C3 A9 alone would be é, but the choice is made for the whole text: the stray FC turns them
    // into the two characters Ã and ©.
    QTest::newRow("UTF-8 with one stray byte: all of it Windows-1252")
        << QByteArray("\xc3\xa9 \xfc") << Windows1252 << QStringLiteral("Ã© ü");
    QTest::newRow("a character cut off at the end") << QByteArray("ab\xc3") << Windows1252 << QStringLiteral("abÃ");
    // By its payload bits C0 AF would be 0x2F, a slash, which has a one-byte form; the longer form
    // does not count as UTF-8.
    QTest::newRow("an overlong form") << QByteArray("\xc0\xaf") << Windows1252 << QStringLiteral("À¯");
    // The bits of ED A0 80 give U+D800, half of a surrogate pair, which UTF-8 does not allow.
    QTest::newRow("an encoded surrogate") << QByteArray("\xed\xa0\x80") << Windows1252 << QStringLiteral("í\u00a0€");
    // The bits give 0x110000, one past the last code point.
    QTest::newRow("beyond U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << Windows1252 << QStringLiteral("ô\u0090€€");
    QTest::newRow("a lone continuation byte") << QByteArray("a\xa9") << Windows1252 << QStringLiteral("a©");
    // Latin-1 and Windows-1252 differ only in 0x80-0x9F, so replacing those 32 characters of the
    // Latin-1 reading gives the expected text.
    QTest::newRow("every byte 0x00-0xFF, 0xFF included") << everyByte() << Windows1252
        << QString::fromLatin1(everyByte()).replace(0x80, 32, QStringLiteral("€\u0081‚ƒ„…†‡ˆ‰Š‹Œ\u008dŽ\u008f\u0090‘’“”•–—˜™š›œ\u009džŸ"));
    QTest::newRow("y with diaeresis (0xFF)") << QByteArray("\xff") << Windows1252 << QStringLiteral("ÿ");
    QTest::newRow("an overlong three-byte form (E0 80)") << QByteArray("\xe0\x80\x80") << Windows1252 << QStringLiteral("à€€");
    // E0 9F BF would be U+07FF, the last character that fits two bytes; the next row, U+0800, is
    // the first that needs three.
    QTest::newRow("an overlong three-byte form (E0 9F)") << QByteArray("\xe0\x9f\xbf") << Windows1252 << QStringLiteral("àŸ¿");
    QTest::newRow("the lowest three-byte character (E0 A0 80)") << QByteArray("\xe0\xa0\x80") << Utf8 << QStringLiteral("\u0800");
    // The bits give U+FFFF, which fits three bytes, so the four-byte form is refused.
    QTest::newRow("an overlong four-byte form (F0 8F)") << QByteArray("\xf0\x8f\xbf\xbf") << Windows1252 << QStringLiteral("ð\u008f¿¿");
}

void TextEncodingTest::decoding() {
    QFETCH(QByteArray, bytes);
    QFETCH(TextEncoding, encoding);
    QFETCH(QString, shown);
    QCOMPARE(encodingOf(viewOf(bytes)), encoding);
    const QString decoded = decode(viewOf(bytes), encoding);
    QCOMPARE(decoded, shown);
    const std::optional<std::string> again = encode(decoded, encoding);
    // Must come before the dereference below: a failed QVERIFY returns from the test.
    QVERIFY(again);
    QCOMPARE(bytesOf(*again), bytes);
    // Lengths are in UTF-16 units one way and bytes the other: "a😀" is 5 bytes and 3 units, as the
    // emoji takes two.
    QCOMPARE(decodedLength(viewOf(bytes), encoding), decoded.size());
    QCOMPARE(encodedLength(decoded, encoding), static_cast<std::size_t>(bytes.size()));
}

void TextEncodingTest::editing_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("position"); // -1: the end
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("saved");
    QTest::newRow("ASCII, typed at the end") << QByteArray("ann") << -1 << "e" << QByteArray("anne");
    // Plain ASCII is taken as UTF-8, so ü is saved as the two bytes C3 BC rather than as FC.
    QTest::newRow("ASCII gains an accented letter: UTF-8, as before")
        << QByteArray("ann") << -1 << "ü" << QByteArray("ann\xc3\xbc");
    QTest::newRow("UTF-8 stays UTF-8") << QByteArray("\xce\xa1\xce\xad\xce\xbd\xce\xb1") << -1 << "é"
        << QByteArray("\xce\xa1\xce\xad\xce\xbd\xce\xb1\xc3\xa9");
    QTest::newRow("Windows-1252, typed at the start") << QByteArray("M\xfcller") << 0 << "Ä" << QByteArray("\xc4M\xfcller");
    // Positions count characters: 3 is after M, ü and l.
    QTest::newRow("Windows-1252, typed in the middle") << QByteArray("M\xfcller") << 3 << "é" << QByteArray("M\xfcl\xe9ler");
    QTest::newRow("Windows-1252, typed at the end") << QByteArray("M\xfcller J\xf6rg") << -1 << "!" << QByteArray("M\xfcller J\xf6rg!");
    QTest::newRow("Windows-1252 gains the euro sign") << QByteArray("\xe9t\xe9") << -1 << "€" << QByteArray("\xe9t\xe9\x80");
    // Ω has no Windows-1252 byte, so the old ü is rewritten too, from FC to C3 BC; one text never
    // mixes encodings.
    QTest::newRow("Windows-1252 gains a letter it lacks: all of it UTF-8")
        << QByteArray("M\xfcller") << -1 << "Ω" << QByteArray("M\xc3\xbcller\xce\xa9");
    QTest::newRow("the undefined bytes survive an edit")
        << QByteArray("\x81\x8d\x8f\x90\x9d") << 2 << "x" << QByteArray("\x81\x8dx\x8f\x90\x9d");
    QTest::newRow("every byte of 0x80-0x9F survives an edit") << allHighControlBytes() << -1 << "z"
        << allHighControlBytes() + "z";
    QTest::newRow("UTF-8 with a stray byte, typed at the end")
        << QByteArray("\xc3\xa9\xfc") << -1 << "!" << QByteArray("\xc3\xa9\xfc!");
    QTest::newRow("y with diaeresis keeps Windows-1252") << QByteArray("\xff\xe9") << -1 << "!" << QByteArray("\xff\xe9!");
    // Its Windows-1252 bytes would read back as other characters: saved as UTF-8.
    QTest::newRow("Windows-1252 edited into bytes that are UTF-8")
        << QByteArray("Ren\xc3\xa9\x81") << -1 << "\b" << QByteArray("Ren\xc3\x83\xc2\xa9");
}

void TextEncodingTest::editing() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, position);
    QFETCH(QString, typed);
    QFETCH(QByteArray, saved);
    LongTextEdit field;
    field.setBytes(std::string(viewOf(bytes)));
    QCOMPARE(bytesOf(field.bytes()), bytes); // nothing changes without an edit
    // For -1 the cursor is not touched, so those rows rely on setBytes leaving it at the end.
    if (position >= 0)
        field.setCursorPosition(position);
    // Backspace goes as a key code, since the typing helper sends key 0 with only a text. In its
    // row it removes the stray 81, and the Ã© left over is saved as C3 83 C2 A9, because C3 A9
    // would read back as é.
    if (typed == QStringLiteral("\b"))
        QTest::keyClick(&field, Qt::Key_Backspace);
    else
        vantor::testing::type(field, typed);
    QCOMPARE(bytesOf(field.bytes()), saved);
    // The saved bytes, with their encoding worked out afresh, must give the text on screen, as
    // they would at the next load.
    QCOMPARE(decode(field.bytes(), encodingOf(field.bytes())), field.text());
}

// Half of a surrogate pair has no UTF-8 form; writing it as '?' would change the text
// without a word.
void TextEncodingTest::halfCharactersNeverBecomeQuestionMarks() {
    // One text ends in a lone high half, the other starts with a lone low half. Neither holds a
    // question mark, so one in the output can only come from the encoder.
    for (const QString& text : {QStringLiteral("a") + QChar(0xD83D), QChar(0xDE00) + QStringLiteral("b")}) {
        const std::optional<std::string> encoded = encode(text, TextEncoding::Utf8);
        // Refusing the text is accepted as well as any bytes without a question mark.
        QVERIFY(!encoded || encoded->find('?') == std::string::npos);
    }
}

// The field is a widget, so the test needs an application object.
QTEST_MAIN(TextEncodingTest)
#include "textEncodingTest.moc"

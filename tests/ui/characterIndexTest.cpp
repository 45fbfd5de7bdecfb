// The character index against the whole-text walks it stands in for (decodedLength and
// byteOfPosition from the text's start), over random texts of every shape the fields meet
// and random edits of them: after every edit, each answer must be the walk's.

#include "fields/characterIndex.h"
#include "fields/textEncoding.h"

#include <QTest>

#include <random>
#include <string>

using namespace vantor::ui;

Q_DECLARE_METATYPE(vantor::ui::TextEncoding)

namespace {

enum class Shape {
    Ascii,
    Utf8,          // characters of one to four bytes, byte order marks among them
    Utf8Wide,      // mostly characters beyond the BMP, two positions each
    AnyBytes,      // invalid UTF-8 as it comes, stray continuation bytes first of all
    Continuations, // long runs of continuation bytes, with hardly a character start
};

// Whether edits keep to whole characters, as the field's do, or cut bytes anywhere.
enum class Cuts { WholeCharacters, AnyByte };

class Texts {
public:
    Texts(Shape shape, std::uint64_t seed) : shape_(shape), random_(seed) {}

    std::size_t below(std::size_t bound) {
        return std::uniform_int_distribution<std::size_t>(0, bound - 1)(random_);
    }
    bool oneIn(std::size_t n) { return below(n) == 0; }

    std::string text(std::size_t bytes) {
        std::string made;
        while (made.size() < bytes)
            made += piece();
        return made;
    }

private:
    std::string piece() {
        switch (shape_) {
        case Shape::Ascii:
            return std::string(1, static_cast<char>(0x20 + below(0x5F)));
        case Shape::Utf8:
            return encoded(
                oneIn(50) ? 0xFEFF
                          : codePoint(std::array{0x80u, 0x800u, 0x10000u, 0x110000u}[below(4)]));
        case Shape::Utf8Wide:
            return encoded(oneIn(5) ? codePoint(0x80)
                                    : 0x10000 + static_cast<char32_t>(below(0x100000)));
        case Shape::AnyBytes:
            return std::string(1, static_cast<char>(below(256)));
        case Shape::Continuations:
            return oneIn(3000) ? std::string(1, static_cast<char>(0xC0 + below(64)))
                               : std::string(1, static_cast<char>(0x80 + below(64)));
        }
        return {};
    }

    char32_t codePoint(char32_t below_) {
        for (;;) {
            const auto c = static_cast<char32_t>(below(below_));
            if (c < 0xD800 || c > 0xDFFF)
                return c;
        }
    }

    static std::string encoded(char32_t c) {
        const QByteArray utf8 = QString::fromUcs4(&c, 1).toUtf8();
        return std::string(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    }

    Shape shape_;
    std::mt19937_64 random_;
};

bool isContinuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// Where a cut may fall: anywhere, or only where a character starts.
std::size_t cutAt(const std::string& text, std::size_t at, Cuts cuts) {
    if (cuts == Cuts::WholeCharacters)
        while (at < text.size() && isContinuation(text[at]))
            ++at;
    return at;
}

struct Edit {
    std::size_t from = 0, removed = 0;
    std::string inserted;
};

// Mostly a few bytes typed or deleted; now and then a block or many blocks pasted or cut.
Edit randomEdit(Texts& texts, const std::string& text, Cuts cuts) {
    const std::size_t size = text.size();
    std::size_t reach = 8;
    if (texts.oneIn(5))
        reach = 2 * CharacterIndex::blockBytes;
    else if (texts.oneIn(12))
        reach = 12 * CharacterIndex::blockBytes;
    Edit edit;
    edit.from = cutAt(text, texts.below(size + 1), cuts);
    if (texts.oneIn(10))
        edit.from = texts.oneIn(2) ? 0 : size;
    edit.removed = cutAt(text, std::min(size, edit.from + texts.below(reach)), cuts) - edit.from;
    if (texts.oneIn(40)) { // everything
        edit.from = 0;
        edit.removed = size;
    }
    if (!texts.oneIn(4))
        edit.inserted = texts.text(texts.below(reach));
    return edit;
}

QString describe(const Edit& edit) {
    return QStringLiteral("bytes %1..%2 replaced by %3 bytes")
        .arg(edit.from)
        .arg(edit.from + edit.removed)
        .arg(edit.inserted.size());
}

// Compares the index with the walks at these bytes and positions; the first difference,
// or an empty string.
QString firstDifference(CharacterIndex& index, const std::string& text, TextEncoding encoding,
                        const std::vector<std::size_t>& bytes,
                        const std::vector<qsizetype>& positions) {
    for (const std::size_t byte : bytes) {
        const qsizetype walked =
            decodedLength(std::string_view(text).substr(0, std::min(byte, text.size())), encoding);
        const qsizetype indexed = index.charactersBefore(text, byte, encoding);
        if (indexed != walked)
            return QStringLiteral("characters before byte %1: %2, the walk %3")
                .arg(byte)
                .arg(indexed)
                .arg(walked);
    }
    for (const qsizetype position : positions) {
        const std::size_t walked = byteOfPosition(text, position, encoding);
        const std::size_t indexed = index.byteOfCharacter(text, position, encoding);
        if (indexed != walked)
            return QStringLiteral("byte of character %1: %2, the walk %3")
                .arg(position)
                .arg(indexed)
                .arg(walked);
    }
    const qsizetype walked = decodedLength(text, encoding);
    if (const qsizetype indexed = index.characterCount(text, encoding); indexed != walked)
        return QStringLiteral("character count %1, the walk %2").arg(indexed).arg(walked);
    return {};
}

// Random bytes and positions, the text's ends and beyond, and the bytes and positions
// around the last edit, where blocks were cut anew.
void probes(Texts& texts, const std::string& text, TextEncoding encoding, const Edit& edit,
            std::vector<std::size_t>& bytes, std::vector<qsizetype>& positions) {
    bytes = {0, text.size(), text.size() + 1};
    const qsizetype count = decodedLength(text, encoding);
    positions = {-1, 0, 1, 2, count - 1, count, count + 1};
    for (int i = 0; i < 4; ++i) {
        bytes.push_back(texts.below(text.size() + 1));
        positions.push_back(
            static_cast<qsizetype>(texts.below(static_cast<std::size_t>(count) + 1)));
    }
    const std::size_t editEnd = edit.from + edit.inserted.size();
    for (const std::size_t around : {edit.from, editEnd})
        for (std::size_t at = around > 4 ? around - 4 : 0; at <= std::min(around + 4, text.size());
             ++at)
            bytes.push_back(at);
    const qsizetype editPosition =
        decodedLength(std::string_view(text).substr(0, std::min(edit.from, text.size())), encoding);
    for (qsizetype at = editPosition - 3; at <= editPosition + 3; ++at)
        positions.push_back(at);
}

} // namespace

class CharacterIndexTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sameAsTheWholeTextWalk_data();
    void sameAsTheWholeTextWalk();
};

void CharacterIndexTest::sameAsTheWholeTextWalk_data() {
    QTest::addColumn<int>("shape");
    QTest::addColumn<int>("cuts");
    QTest::addColumn<TextEncoding>("encoding");
    QTest::addColumn<std::uint64_t>("seed");
    using enum TextEncoding;
    const auto row = [](const char* name, Shape shape, Cuts cuts, TextEncoding encoding,
                        std::uint64_t seed) {
        QTest::newRow(name) << int(shape) << int(cuts) << encoding << seed;
    };
    row("ASCII", Shape::Ascii, Cuts::WholeCharacters, Utf8, 1);
    row("UTF-8 of one to four bytes, edited as the field does", Shape::Utf8, Cuts::WholeCharacters,
        Utf8, 2);
    row("UTF-8 of one to four bytes, cut anywhere", Shape::Utf8, Cuts::AnyByte, Utf8, 3);
    row("UTF-8 mostly beyond the BMP, edited as the field does", Shape::Utf8Wide,
        Cuts::WholeCharacters, Utf8, 4);
    row("UTF-8 mostly beyond the BMP, cut anywhere", Shape::Utf8Wide, Cuts::AnyByte, Utf8, 5);
    row("any bytes counted as UTF-8", Shape::AnyBytes, Cuts::AnyByte, Utf8, 6);
    row("runs of continuation bytes", Shape::Continuations, Cuts::AnyByte, Utf8, 7);
    row("any bytes as Windows-1252", Shape::AnyBytes, Cuts::AnyByte, Windows1252, 8);
}

void CharacterIndexTest::sameAsTheWholeTextWalk() {
    QFETCH(int, shape);
    QFETCH(int, cuts);
    QFETCH(TextEncoding, encoding);
    QFETCH(std::uint64_t, seed);
    Texts texts(Shape(shape), seed);
    constexpr std::size_t block = CharacterIndex::blockBytes;
    // (bytes of the first text, edits); the longest has many blocks, so a deep tree.
    const std::vector<std::pair<std::size_t, int>> sequences = {
        {0, 150},
        {1, 150},
        {block - 1, 150},
        {block + 1, 150},
        {2 * block + 1, 150},
        {8 * block, 150},
        {25 * block, 80},
        {300 * block, 15},
    };
    for (const auto& [length, edits] : sequences) {
        std::string text = texts.text(length);
        CharacterIndex index;
        // Edits before the first question are not counted; the question counts them all.
        const std::size_t unasked = texts.below(3);
        std::vector<std::size_t> bytes;
        std::vector<qsizetype> positions;
        for (int step = 0; step < edits; ++step) {
            Edit edit = randomEdit(texts, text, Cuts(cuts));
            if (texts.oneIn(50)) { // a new text
                edit = {0, text.size(), texts.text(texts.below(3 * block))};
                text = edit.inserted;
                index.forget();
            } else {
                text.replace(edit.from, edit.removed, edit.inserted);
                index.replaced(text, edit.from, edit.removed, edit.inserted.size());
            }
            if (static_cast<std::size_t>(step) < unasked)
                continue;
            probes(texts, text, encoding, edit, bytes, positions);
            const QString difference = firstDifference(index, text, encoding, bytes, positions);
            QVERIFY2(difference.isEmpty(),
                     qPrintable(QStringLiteral("seed %1, first text of %2 bytes, edit %3 (%4): %5")
                                    .arg(seed)
                                    .arg(length)
                                    .arg(step)
                                    .arg(describe(edit), difference)));
        }
        // Valid UTF-8 is counted as the decoder counts it.
        if (encoding == TextEncoding::Utf8 && encodingOf(text) == TextEncoding::Utf8)
            QCOMPARE(index.characterCount(text, encoding), decode(text, encoding).size());
    }
}

QTEST_GUILESS_MAIN(CharacterIndexTest)
#include "characterIndexTest.moc"

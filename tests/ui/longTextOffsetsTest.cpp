// The long-text field's character offsets, which screen readers are told, against the walk
// of the whole text from its start: random keys, pastes, accessible caret moves and edits,
// and new texts, with the offsets asked for after every step, before and after the
// field's window is spliced back into its bytes.

#include "fields/longTextEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>

#include <random>

using namespace vantor::ui;

namespace {

// The view borrows the array's bytes, so the array must outlive it.
std::string_view viewOf(const QByteArray& b) {
    return std::string_view(b.constData(), static_cast<std::size_t>(b.size()));
}

// One seeded generator drives both the steps and the test's own choices. Adding, removing or
// reordering a draw changes every step after it for that seed.
class Steps {
public:
    explicit Steps(std::uint64_t seed) : random_(seed) {}

    // Gives 0 to bound - 1, so bound must be at least 1. Callers picking a position pass count +
    // 1, which keeps an empty text valid and lets the end be picked.
    int below(int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(random_); }

    // Letters of one to four bytes in UTF-8, some of them missing from Windows-1252.
    QString text(int characters) {
        // The last two letters are surrogate pairs, at indexes 10 to 13. Drawing 10 or 11 appends
        // the same whole pair, so no half letter is made. Length counts UTF-16 units, so text(1)
        // may hold two.
        static const QString letters = QStringLiteral("abc é€ÿΩж中") + QString::fromUcs4(U"😀𝄞");
        QString made;
        while (made.size() < characters) {
            const int at = below(static_cast<int>(letters.size()));
            made += letters.at(at).isHighSurrogate()  ? letters.mid(at, 2)
                    : letters.at(at).isLowSurrogate() ? letters.mid(at - 1, 2)
                                                      : letters.mid(at, 1);
        }
        return made;
    }

    void step(LongTextEdit& field) {
        // Read before the step changes the text, as the bound for the positions drawn below.
        const qsizetype count = field.characterCount();
        const auto anywhere = [&] {
            return static_cast<qsizetype>(below(static_cast<int>(count) + 1));
        };
        static const std::array<std::pair<Qt::Key, Qt::KeyboardModifiers>, 10> keys = {{
            {Qt::Key_Left, Qt::NoModifier},
            {Qt::Key_Right, Qt::NoModifier},
            {Qt::Key_Left, Qt::ShiftModifier},
            {Qt::Key_Right, Qt::ControlModifier},
            {Qt::Key_Home, Qt::NoModifier},
            {Qt::Key_End, Qt::NoModifier},
            {Qt::Key_End, Qt::ShiftModifier},
            {Qt::Key_Backspace, Qt::NoModifier},
            {Qt::Key_Delete, Qt::NoModifier},
            {Qt::Key_A, Qt::ControlModifier},
        }};
        switch (below(8)) {
        case 0:
        case 1: { // keys, as many as take the cursor out of the window now and then
            const auto [key, modifiers] = keys[static_cast<std::size_t>(below(int(keys.size())))];
            // Half the time this is a single press, otherwise 1 to 1200.
            for (int i = 1 + below(2) * below(1200); i > 0; --i)
                QTest::keyClick(&field, key, modifiers);
            break;
        }
        case 2:
        case 3:
            field.insert(text(1 + below(3)));
            break;
        case 4:
            QGuiApplication::clipboard()->setText(text(below(2) ? 5 : 6000));
            QTest::keyClick(&field, Qt::Key_V, Qt::ControlModifier);
            break;
        case 5: {
            const qsizetype at = anywhere();
            // Equal ends ask for a bare caret; otherwise the second end may lie before the first.
            field.selectCharacters(at, below(2) ? at : anywhere());
            break;
        }
        case 6: {
            const qsizetype from = anywhere();
            // The end is clamped to the text: with count 100, from 60 and a draw of 500, it is
            // 100. An empty replacement makes this a plain deletion.
            field.replaceCharacters(from, std::min(count, from + below(9000)), text(below(3)));
            break;
        }
        case 7:
            // A whole new text comes in about one step of 64, so edits pile up in between.
            if (below(8) == 0)
                field.setText(text(below(2) ? 10 : 20000));
            else
                field.insert(text(1));
            break;
        }
    }

private:
    std::mt19937_64 random_;
};

} // namespace

class LongTextOffsetsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void offsetsAreTheWholeTextWalks_data();
    void offsetsAreTheWholeTextWalks();
};

void LongTextOffsetsTest::offsetsAreTheWholeTextWalks_data() {
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<std::uint64_t>("seed");
    QByteArray utf8, windows1252;
    // Whole 17-byte pieces are added, so the text ends at 30005 bytes without cutting a letter.
    while (utf8.size() < 30000)
        utf8 += "Ren\xc3\xa9 \xe2\x82\xac\xf0\x9f\x98\x80 Ah ";
    // A lone high byte followed by ASCII is not valid UTF-8, and 0x81 has no character assigned in
    // Windows-1252.
    while (windows1252.size() < 30000)
        windows1252 += "J\xf6rg M\xfcller \x81 ";
    QTest::newRow("UTF-8 of one to four bytes") << utf8 << std::uint64_t(1);
    QTest::newRow("Windows-1252, until a character it lacks makes it UTF-8")
        << windows1252 << std::uint64_t(2);
    QTest::newRow("a short text that grows past the window")
        << QByteArray("ann") << std::uint64_t(3);
}

void LongTextOffsetsTest::offsetsAreTheWholeTextWalks() {
    QFETCH(QByteArray, first);
    QFETCH(std::uint64_t, seed);
    LongTextEdit field;
    field.setBytes(viewOf(first));
    Steps steps(seed);
    for (int step = 0; step < 300; ++step) {
        steps.step(field);
        // Asked before the window is spliced back, then after.
        const qsizetype cursor = field.cursorCharacter();
        // These offsets must be read before bytes() below, or the state with the window still
        // apart would go unchecked.
        const auto selected = field.selectedCharacters();
        const qsizetype count = field.characterCount();
        const std::string_view bytes = field.bytes();
        // Judged anew each step, since an edit can change it, and on the whole text, so that every
        // prefix is counted by the same encoding.
        const TextEncoding encoding = encodingOf(bytes);
        // Counts the characters before a byte by decoding from the start. In the first row's
        // opening text, byte 5 follows "René" and gives 4.
        const auto walked = [&](std::size_t byte) {
            return decodedLength(bytes.substr(0, byte), encoding);
        };
        const QByteArray where = "step " + QByteArray::number(step);
        QVERIFY2(count == decodedLength(bytes, encoding), where);
        QVERIFY2(cursor == walked(field.cursorByte()), where);
        if (const std::optional<std::size_t> anchor = field.anchorByte()) {
            const std::size_t at = field.cursorByte();
            // The anchor may lie after the cursor, as when selecting backwards. With anchor 9 and
            // cursor 4, the pair must still be walked(4), then walked(9).
            QVERIFY2(selected ==
                         std::pair(walked(std::min(*anchor, at)), walked(std::max(*anchor, at))),
                     where);
        } else {
            QVERIFY2(!selected, where);
        }
        // An accessible caret move lands on the byte the walk finds.
        const qsizetype target = steps.below(static_cast<int>(count) + 1);
        if (steps.below(4) == 0) {
            field.selectCharacters(target, target);
            // Bytes and encoding are fetched again rather than reusing the view taken before the
            // move.
            QVERIFY2(field.cursorByte() == byteOfPosition(field.bytes(), target, encodingOf(field.bytes())),
                     where);
        }
    }
}

// Creates the application object that the widget and clipboard need before the rows run.
QTEST_MAIN(LongTextOffsetsTest)
#include "longTextOffsetsTest.moc"

// The long-text field: a text far longer than its window edited at both ends and in
// between, the bytes checked whole after every edit; the window stays bounded; masking.

#include "desktop/messageBox.h"
#include "failingAllocations.h"
#include "fields/contextMenu.h"
#include "fields/editKeys.h"
#include "fields/longTextEdit.h"
#include "forms/accessibility.h"
#include "typing.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QMenu>

#include <QTest>

#include <memory>

using namespace vantor::ui;

namespace {

// Passes the length on, so the copy does not stop at a zero byte, and gives the tests QByteArray's
// left() and mid() for building expected texts.
QByteArray bytesOf(const std::string& s) { return QByteArray(s.data(), static_cast<qsizetype>(s.size())); }

// Where a text's bytes are, to tell a buffer handed over from a copy.
const void* bufferOf(const std::string& s) { return s.data(); }

// 100 KiB: words of ASCII, or of Windows-1252 with accented letters.
QByteArray longText(bool windows1252) {
    // Both words are 12 bytes long, so the two texts have the same size and offsets. A lone \xf6
    // or \xfc before an ASCII letter is not valid UTF-8; the field is given bytes without a named
    // encoding and has to tell from them.
    const QByteArray word = windows1252 ? QByteArray("J\xf6rg M\xfcller ") : QByteArray("Jorg Muller ");
    QByteArray text;
    // Whole words are added until the limit is reached, so the text is a little over 100 KiB: 8534
    // words of 12 bytes, 102408 in all. It ends in a space, which the tests at the end of the text
    // count on.
    while (text.size() < 100 * 1024)
        text += word;
    return text;
}

using Keys = QList<QPair<int, Qt::KeyboardModifiers>>;
constexpr auto none = Qt::NoModifier;
constexpr auto shift = Qt::ShiftModifier;
constexpr auto ctrl = Qt::ControlModifier;

// What screen readers are told, recorded in place of the platform's delivery.
struct HeardEvent {
    QAccessible::Event type;
    int position; // caret or change position; -1 for other events
    QString text; // inserted text
};
// Shared by hear and the tests that read it. The accessibility handler is a plain function pointer
// and cannot carry a list of its own, so a test clears this one before it counts.
std::vector<HeardEvent> heard;

// The type has to be checked before each cast, as the event's real class follows from it. Events
// of other types are dropped, which keeps counts in the tests down to text and caret changes.
void hear(QAccessibleEvent* event) {
    const QAccessible::Event type = event->type();
    if (type == QAccessible::TextCaretMoved) {
        heard.push_back({type, static_cast<QAccessibleTextCursorEvent*>(event)->cursorPosition(), {}});
    } else if (type == QAccessible::TextInserted) {
        const auto* inserted = static_cast<QAccessibleTextInsertEvent*>(event);
        heard.push_back({type, inserted->changePosition(), inserted->textInserted()});
    } else if (type == QAccessible::TextRemoved || type == QAccessible::TextUpdated) {
        heard.push_back({type, -1, {}});
    }
}

// The keys go straight to the field, one press and release at a time, so it need be neither shown
// nor focused.
void press(QWidget& field, const Keys& keys) {
    for (const auto& [key, modifiers] : keys)
        QTest::keyClick(&field, Qt::Key(key), modifiers);
}

} // namespace

class LongTextEditTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void editing_data();
    void editing();
    void windowStaysBounded();
    void copyingTheWholeText();
    void cuttingAcrossTheWindow();
    void pastingALongText();
    void undoWithinTheWindow();
    void redoDropsAWholeSelection();
    void codePageComesBack_data();
    void codePageComesBack();
    void shortTextsAreWhole();
    void setTextReplacesTheWholeText();
    void bytesReadInPlace();
    void bytesTakenOverAndGivenBack();
    void masking();
    void inputMethod();
    void tabbingInSelectsTheWholeText();
    void contextMenu();
    void accessibleText();
    void accessibleEvents();
    void windowMovesUnheard();
    void reachingTheEnd_data();
    void reachingTheEnd();
    void typedOverAWholeSelection_data();
    void typedOverAWholeSelection();
    void wordsAcrossTheWindow_data();
    void wordsAcrossTheWindow();
    void keyboardContextMenu();
    void clicksOnALongWord_data();
    void clicksOnALongWord();
    void doubleClickAfterADoubleClick();
    void shiftClickAcrossAWholeWindow();
    void halfCharacters_data();
    void halfCharacters();
    void accessibleCaretKeepsUndo();
    void maskedCutAcrossTheWindow();
    void typingAfterBytesWereAsked();
    void allocationFailureWhileEditing();
};

void LongTextEditTest::initTestCase() {
    // Before the fields' own handler, which passes events on to this one.
    QAccessible::installUpdateHandler(hear);
    vantor::ui::installAccessibility();
}

// Each row gives the keys to press, the text typed after them and the range of original bytes that
// this must replace. cutTo is not part of the range: size..size is a plain insertion at the end,
// and size - 1..size is the last byte.
void LongTextEditTest::editing_data() {
    QTest::addColumn<bool>("windows1252");
    QTest::addColumn<Keys>("keys");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<qsizetype>("cutFrom"); // the edit: bytes cutFrom..cutTo replaced by typed
    QTest::addColumn<qsizetype>("cutTo");
    // Measured on the ASCII text but used for both, which holds because the two kinds of word are
    // equally long.
    const qsizetype size = longText(false).size();
    for (const bool windows1252 : {false, true}) {
        const char* code = windows1252 ? "Windows-1252" : "ASCII";
        const QByteArray prefix = QByteArray(code) + ": ";
        QTest::newRow(prefix + "typed at the end") << windows1252 << Keys{{Qt::Key_End, none}} << "xyz" << size << size;
        QTest::newRow(prefix + "typed at the start") << windows1252 << Keys{{Qt::Key_Home, none}} << "xy" << qsizetype(0) << qsizetype(0);
        QTest::newRow(prefix + "accented letter typed at the start")
            << windows1252 << Keys{{Qt::Key_Home, none}} << "é" << qsizetype(0) << qsizetype(0);
        QTest::newRow(prefix + "Backspace at the end") << windows1252 << Keys{{Qt::Key_End, none}, {Qt::Key_Backspace, none}}
                                                        << "" << size - 1 << size;
        QTest::newRow(prefix + "Delete at the start") << windows1252 << Keys{{Qt::Key_Home, none}, {Qt::Key_Delete, none}}
                                                       << "" << qsizetype(0) << qsizetype(1);
        QTest::newRow(prefix + "Select All, Delete") << windows1252 << Keys{{Qt::Key_A, ctrl}, {Qt::Key_Delete, none}}
                                                      << "" << qsizetype(0) << size;
        QTest::newRow(prefix + "Select All, typed over") << windows1252 << Keys{{Qt::Key_A, ctrl}} << "new" << qsizetype(0) << size;
        QTest::newRow(prefix + "Shift+Home from the end, typed over")
            << windows1252 << Keys{{Qt::Key_End, none}, {Qt::Key_Home, shift}} << "q" << qsizetype(0) << size;
        // The step to the right leaves the first byte outside the selection, so the cut starts at
        // 1 and one "J" remains.
        QTest::newRow(prefix + "Shift+End from the start, Backspace")
            << windows1252 << Keys{{Qt::Key_Home, none}, {Qt::Key_Right, none}, {Qt::Key_End, shift}, {Qt::Key_Backspace, none}}
            << "" << qsizetype(1) << size;
        // Word by word (12 bytes a pair) past the window's edge, so it moves.
        Keys across{{Qt::Key_Home, none}};
        // Each Ctrl+Right goes to the next word start, and two of them pass one 12-byte pair: 800
        // / 2 * 12 = 4800, where the Z must land.
        for (int i = 0; i < 800; ++i)
            across.append({Qt::Key_Right, ctrl});
        QTest::newRow(prefix + "typed after walking through the window")
            << windows1252 << across << "Z" << qsizetype(4800) << qsizetype(4800);
        Keys back{{Qt::Key_End, none}};
        // The first step back goes over the closing space and "Muller" and the second over "Jorg
        // ", so 800 steps end 4800 bytes before the end. Shift+Left then selects the one byte
        // before that, which is the range size - 4801..size - 4800.
        for (int i = 0; i < 800; ++i)
            back.append({Qt::Key_Left, ctrl});
        back.append({Qt::Key_Left, shift});
        QTest::newRow(prefix + "selection typed over after walking back")
            << windows1252 << back << "Z" << size - 4801 << size - 4800;
    }
}

void LongTextEditTest::editing() {
    QFETCH(bool, windows1252);
    QFETCH(Keys, keys);
    QFETCH(QString, typed);
    QFETCH(qsizetype, cutFrom);
    QFETCH(qsizetype, cutTo);
    const QByteArray original = longText(windows1252);
    LongTextEdit field;
    field.setBytes(original.toStdString());
    press(field, keys);
    vantor::testing::type(field, typed);
    // The field must save typed text in the encoding of the text around it: "é" is the single byte
    // \xe9 among Windows-1252 bytes, but two bytes of UTF-8 when the original was plain ASCII.
    const QByteArray typedBytes = windows1252 ? typed.toLatin1() : typed.toUtf8();
    const QByteArray expected = original.left(cutFrom) + typedBytes + original.mid(cutTo);
    const QByteArray saved = bytesOf(field.bytes());
    // Sizes go first because a failure here prints both numbers, while the comparison below can
    // just say that the bytes differ.
    QCOMPARE(saved.size(), expected.size());
    QVERIFY(saved == expected);
    QCOMPARE(field.isEdited(), true);
}

void LongTextEditTest::windowStaysBounded() {
    const QByteArray original = longText(false).repeated(10); // 1 MiB
    LongTextEdit field;
    field.setBytes(original.toStdString());
    QVERIFY(field.text().size() <= qsizetype(LongTextEdit::windowBytes));
    // After setBytes the cursor stands at the end of the whole text, so the window shows the
    // text's end. Other tests type there without pressing End first.
    QCOMPARE(field.cursorByte(), std::size_t(original.size()));
    QTest::keyClick(&field, Qt::Key_Home);
    QCOMPARE(field.cursorByte(), std::size_t(0));
    QVERIFY(field.text().size() <= qsizetype(LongTextEdit::windowBytes));
    QVERIFY(field.text().startsWith(QStringLiteral("Jorg Muller")));
    // Home had to move the window to the other end of the text. That replaces what the line edit
    // holds but must not count as an edit or change the bytes.
    QCOMPARE(field.isEdited(), false);
    QVERIFY(bytesOf(field.bytes()) == original);
    field.insert(QString(10000, QLatin1Char('t'))); // as a drop does
    QTest::keyClick(&field, Qt::Key_Left);             // the next key cuts the window back
    QVERIFY(field.text().size() <= 2 * qsizetype(LongTextEdit::windowBytes));
    // The cursor stood at 10000, after the inserted text, and Left took it back by one. Its place
    // in the whole text must survive the cutting back of the window.
    QCOMPARE(field.cursorByte(), std::size_t(9999));
    QVERIFY(bytesOf(field.bytes()) == QByteArray(10000, 't') + original);
}

void LongTextEditTest::copyingTheWholeText() {
    const QByteArray original = longText(true);
    LongTextEdit field;
    field.setBytes(original.toStdString());
    QTest::keyClick(&field, Qt::Key_A, ctrl);
    QTest::keyClick(&field, Qt::Key_C, ctrl);
    // Latin-1 is enough for the comparison, because \xf6 and \xfc are the same letters there as in
    // Windows-1252.
    QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromLatin1(original));
}

void LongTextEditTest::cuttingAcrossTheWindow() {
    const QByteArray original = longText(false);
    LongTextEdit field;
    field.setBytes(original.toStdString());
    QTest::keyClick(&field, Qt::Key_Home);
    for (int i = 0; i < 10; ++i)
        QTest::keyClick(&field, Qt::Key_Right);
    // The selection runs from byte 10 to the end of the text, far beyond what the window holds, so
    // cutting has to work on the whole text and leave just the first ten bytes.
    QTest::keyClick(&field, Qt::Key_End, shift);
    QTest::keyClick(&field, Qt::Key_X, ctrl);
    QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromLatin1(original.mid(10)));
    QVERIFY(bytesOf(field.bytes()) == original.left(10));
}

void LongTextEditTest::pastingALongText() {
    const QByteArray original = longText(true);
    // The ß at the end shows that the paste is stored whole and in the text's encoding: 50001
    // characters become 50001 bytes, the last of them \xdf.
    const QString pasted = QString(50000, QLatin1Char('p')) + QStringLiteral("ß");
    QGuiApplication::clipboard()->setText(pasted);
    LongTextEdit field;
    field.setBytes(original.toStdString());
    QTest::keyClick(&field, Qt::Key_Home);
    QTest::keyClick(&field, Qt::Key_V, ctrl);
    QVERIFY(bytesOf(field.bytes()) == pasted.toLatin1() + original);
    // A paste must leave the window within its normal size at once, while insert() may leave it
    // larger until the next key.
    QVERIFY(field.text().size() <= qsizetype(LongTextEdit::windowBytes));
}

void LongTextEditTest::undoWithinTheWindow() {
    const QByteArray original = longText(false);
    LongTextEdit field;
    field.setBytes(original.toStdString());
    QTest::keyClicks(&field, QStringLiteral("ab"));
    // One undo takes back both letters, since they were typed in a row.
    QTest::keyClick(&field, Qt::Key_Z, ctrl);
    QVERIFY(bytesOf(field.bytes()) == original);
    QTest::keyClick(&field, Qt::Key_Y, ctrl);
    QVERIFY(bytesOf(field.bytes()) == original + "ab");
}

void LongTextEditTest::shortTextsAreWhole() {
    const QByteArray original = QByteArray("J\xf6rg ").repeated(800); // 4000 bytes
    LongTextEdit field;
    field.setBytes(original.toStdString());
    // At 4000 bytes the text fits into the window, so text() and selectedText() give all of it, as
    // in an ordinary line edit.
    QCOMPARE(field.text(), QString::fromLatin1(original));
    QTest::keyClick(&field, Qt::Key_Home);
    QTest::keyClick(&field, Qt::Key_End, shift);
    QCOMPARE(field.selectedText(), QString::fromLatin1(original));
}

void LongTextEditTest::setTextReplacesTheWholeText() {
    LongTextEdit field;
    field.setBytes(longText(true).toStdString());
    field.setText(QStringLiteral("Jörg"));
    // The new text is saved in the encoding of the bytes it replaces, so ö is the one byte \xf6
    // and not UTF-8.
    QCOMPARE(bytesOf(field.bytes()), QByteArray("J\xf6rg"));
    // QLineEdit's setText clears its own modified flag, but here the call replaces the user's
    // bytes and so has to count as an edit.
    QVERIFY(field.isEdited());
    field.setBytes(longText(false).toStdString());
    field.clear();
    QCOMPARE(bytesOf(field.bytes()), QByteArray());
}

// Read in place, the caller's bytes are never written; the first edit works on a copy.
void LongTextEditTest::bytesReadInPlace() {
    const std::string source = longText(true).toStdString();
    LongTextEdit field;
    field.readInPlace(source);
    QCOMPARE(&field.bytes(), &source);
    QTest::keyClick(&field, Qt::Key_Home);
    vantor::testing::type(field, QStringLiteral("é"));
    QVERIFY(&field.bytes() != &source);
    QVERIFY(field.bytes() == "\xe9" + source);
    QVERIFY(source == longText(true).toStdString());
    const std::string saved = field.bytes();
    const std::size_t caret = field.cursorByte();
    field.readInPlace(saved);
    QVERIFY(!field.isEdited());
    QCOMPARE(&field.bytes(), &saved);
    QCOMPARE(field.cursorByte(), caret); // an equal text is not shown anew
}

// The bytes change hands without a copy: the buffer the field shows is the one it took,
// and the one it gives is the one the new owner holds. The text shown stays as it was.
void LongTextEditTest::bytesTakenOverAndGivenBack() {
    const std::string original = longText(true).toStdString();
    std::string record = original;
    const void* const buffer = bufferOf(record);
    LongTextEdit field;
    field.readInPlace(record);
    QTest::keyClick(&field, Qt::Key_Home);
    const QString shown = field.text();

    QVERIFY(field.takeBytesFrom(record));
    QVERIFY(record.empty());
    QCOMPARE(bufferOf(field.bytes()), buffer);
    QVERIFY(field.bytes() == original);
    QCOMPARE(field.text(), shown);
    QCOMPARE(field.cursorByte(), std::size_t(0));

    field.giveBytesTo(record);
    QCOMPARE(bufferOf(record), buffer);
    QCOMPARE(&field.bytes(), &record);
    QVERIFY(record == original);
    QVERIFY(!field.isEdited());

    // An edit goes with the bytes, and the field still counts it as an edit.
    vantor::testing::type(field, QStringLiteral("é"));
    std::string saved = "old";
    const void* const edited = bufferOf(field.bytes());
    field.giveBytesTo(saved);
    QCOMPARE(bufferOf(saved), edited);
    QCOMPARE(&field.bytes(), &saved);
    QVERIFY(saved == "\xe9" + original);
    QVERIFY(record == original);
    QVERIFY(field.isEdited());

    // Bytes it does not read from the string named are not taken from it, and the field
    // keeps its text whole.
    std::string other = "other";
    QVERIFY(!field.takeBytesFrom(other));
    QCOMPARE(other, std::string("other"));
    QVERIFY(field.bytes() == "\xe9" + original);
    saved.assign("replaced");
    QVERIFY(field.bytes() == "\xe9" + original);
}

void LongTextEditTest::masking() {
    const QByteArray original = longText(false);
    LongTextEdit field;
    field.setEchoMode(QLineEdit::Password);
    field.setBytes(original.toStdString());
    QVERIFY(!field.displayText().contains(QLatin1Char('J')));
    QVERIFY(field.displayText().size() <= qsizetype(LongTextEdit::windowBytes));
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::keyClick(&field, Qt::Key_A, ctrl);
    QTest::keyClick(&field, Qt::Key_C, ctrl);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    QVERIFY(bytesOf(field.bytes()) == original);
}

// The window stays put while a character is composed; a composed character replaces a
// selection of the whole text.
void LongTextEditTest::inputMethod() {
    const QByteArray original = longText(true);
    LongTextEdit field;
    field.setBytes(original.toStdString());
    QTest::keyClick(&field, Qt::Key_Home);
    const QString window = field.text();
    // Moves the cursor by calls instead of keys, so the window is not shifted on the way and the
    // cursor gets close to its edge.
    for (int i = 0; i < 3600; ++i) // to the window's last few hundred characters
        field.cursorForward(false);
    QInputMethodEvent composing(QStringLiteral("e"), {});
    QApplication::sendEvent(&field, &composing);
    QTest::keyClick(&field, Qt::Key_Right); // near the edge, yet the window stays
    // Had the window moved, its first hundred characters would be different ones.
    QCOMPARE(field.text().left(100), window.left(100));
    QInputMethodEvent committed;
    committed.setCommitString(QStringLiteral("é"));
    QApplication::sendEvent(&field, &committed);
    // The letter belongs at 3601: 3600 steps by call and one by the Right key.
    QVERIFY(bytesOf(field.bytes()) == original.left(3601) + "\xe9" + original.mid(3601));

    // The committed character has to replace the text outside the window as well, leaving the
    // single byte \xdf.
    QTest::keyClick(&field, Qt::Key_A, ctrl);
    QInputMethodEvent over;
    over.setCommitString(QStringLiteral("ß"));
    QApplication::sendEvent(&field, &over);
    QCOMPARE(bytesOf(field.bytes()), QByteArray("\xdf"));
}

void LongTextEditTest::tabbingInSelectsTheWholeText() {
    QWidget window;
    // Created before the field, so Tab leads from this line edit to the long one. Focus needs a
    // real, active window, which is why this test shows one.
    auto* before = new QLineEdit(&window);
    auto* field = new LongTextEdit(&window);
    field->move(0, 30);
    field->setBytes(longText(false).toStdString());
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    before->setFocus();
    QTest::keyClick(before, Qt::Key_Tab);
    QTRY_VERIFY(field->hasFocus());
    // Typing right after tabbing in must replace everything, not just the part in the window.
    vantor::testing::type(*field, QStringLiteral("new"));
    QCOMPARE(bytesOf(field->bytes()), QByteArray("new"));
}

// The menu's commands, by their captions, which are QLineEdit's own.
void choose(LongTextEdit& field, const char* caption) {
    // The caller owns the menu. It is built anew for each choice, so its enabled commands fit the
    // field's state at that moment.
    const std::unique_ptr<QMenu> menu(field.createWholeTextContextMenu());
    // A caption may carry its shortcut after a tab, as in "&Copy" followed by the keys. The part
    // before the tab is compared, with the & kept.
    for (QAction* action : menu->actions())
        if (action->text().section(QLatin1Char('\t'), 0, 0) == QLineEdit::tr(caption)) {
            QVERIFY(action->isEnabled());
            action->trigger();
            return;
        }
    // Reached when no command has the caption. The failure is recorded, but it returns from this
    // helper only, so the calling test goes on.
    QFAIL(caption);
}

void LongTextEditTest::contextMenu() {
    const QByteArray original = longText(true);
    LongTextEdit field;
    field.setBytes(original.toStdString());
    choose(field, "Select All");
    choose(field, "&Copy");
    QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromLatin1(original));
    // The steps build on each other: Copy fills the clipboard, Delete empties the field, and Paste
    // has to bring back the same bytes, still in Windows-1252 although the field was empty in
    // between.
    choose(field, "Delete");
    QCOMPARE(bytesOf(field.bytes()), QByteArray());
    choose(field, "&Paste");
    QVERIFY(bytesOf(field.bytes()) == original);
    QTest::keyClick(&field, Qt::Key_Home);
    QTest::keyClick(&field, Qt::Key_End, shift);
    choose(field, "Cu&t");
    QCOMPARE(bytesOf(field.bytes()), QByteArray());
    QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromLatin1(original));
}

// Redo drops the selection first, as in a stock edit, also one reaching beyond the
// window: what is selected next starts from the caret it leaves.
void LongTextEditTest::redoDropsAWholeSelection() {
    const QByteArray original = longText(false);
    LongTextEdit field;
    field.setBytes(original.toStdString());
    QTest::keyClick(&field, Qt::Key_End);
    QTest::keyClicks(&field, QStringLiteral("x"));
    choose(field, "&Undo");
    choose(field, "Select All");
    choose(field, "&Redo");
    QCOMPARE(field.anchorByte(), std::nullopt);
    QTest::keyClick(&field, Qt::Key_Left, shift);
    const std::size_t caret = field.cursorByte();
    QCOMPARE(field.anchorByte(), std::optional(caret + 1));
}

// A text read as Windows-1252 is saved so again once the character the code page lacks
// is gone, though the field held it as UTF-8 meanwhile: those bytes read back as the
// same characters.
void LongTextEditTest::codePageComesBack_data() {
    QTest::addColumn<QByteArray>("original");
    QTest::newRow("a short name") << QByteArray("Ren\xe9");
    QTest::newRow("a long name") << longText(true);
}

void LongTextEditTest::codePageComesBack() {
    QFETCH(QByteArray, original);
    LongTextEdit field;
    field.setBytes(original.toStdString());
    QTest::keyClick(&field, Qt::Key_End);
    vantor::testing::type(field, QStringLiteral("\u0151"));
    QVERIFY(bytesOf(field.bytes()).endsWith("\xc5\x91"));
    QTest::keyClick(&field, Qt::Key_Backspace);
    QVERIFY(bytesOf(field.bytes()) == original);
    vantor::testing::type(field, QStringLiteral("\u00e9"));
    QVERIFY(bytesOf(field.bytes()) == original + "\xe9");
}

void LongTextEditTest::accessibleText() {
    const QByteArray original = longText(true);
    const int size = static_cast<int>(original.size());
    LongTextEdit field;
    field.setBytes(original.toStdString());
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&field);
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), QAccessible::EditableText);
    QAccessibleTextInterface* text = accessible->textInterface();
    QVERIFY(text);
    // Positions count characters of the whole text, not of the window. In Windows-1252 each
    // character is one byte, so the byte count can be used for both.
    QCOMPARE(text->characterCount(), size);
    QCOMPARE(text->cursorPosition(), size);
    QCOMPARE(text->text(0, 12), QStringLiteral("Jörg Müller "));
    QCOMPARE(text->text(size - 7, size), QStringLiteral("Müller "));
    int start = 0, end = 0;
    // The last word, "Müller ", starts at size - 7, so size - 4 is its second l. The word comes
    // back without the space after it.
    QCOMPARE(text->textAtOffset(size - 4, QAccessible::WordBoundary, &start, &end), QStringLiteral("Müller"));
    QCOMPARE(start, size - 7);
    QTest::keyClick(&field, Qt::Key_Home);
    QCOMPARE(text->cursorPosition(), 0);
    QCOMPARE(text->textAtOffset(1, QAccessible::WordBoundary, &start, &end), QStringLiteral("Jörg"));
    text->setSelection(0, 5, size);
    QCOMPARE(text->selectionCount(), 1);
    text->selection(0, &start, &end);
    QCOMPARE(start, 5);
    QCOMPARE(end, size);
    // The selection set through the accessibility interface is the field's own. The end is not
    // part of it, so 5..size reaches the last character.
    QCOMPARE(field.selectedCharacters(), std::optional(std::pair<qsizetype, qsizetype>(5, size)));
    accessible->editableTextInterface()->insertText(0, QStringLiteral("Ä"));
    QVERIFY(bytesOf(field.bytes()) == "\xc4" + original);

    field.setEchoMode(QLineEdit::Password);
    QVERIFY(accessible->state().passwordEdit);
    // While masked, screen readers get no text at all from the text interface, and the value must
    // not show any of it either.
    QCOMPARE(text->text(0, 12), QString());
    QVERIFY(!accessible->text(QAccessible::Value).contains(QLatin1Char('J')));
}

// QLineEdit tells of an edit in positions of its window; screen readers hear them in
// positions of the whole text. (The offscreen platform has no accessibility bridge, so
// the events are handed to the field's handler directly, as Qt would.)
void LongTextEditTest::accessibleEvents() {
    const QByteArray original = longText(false);
    const int size = static_cast<int>(original.size());
    LongTextEdit field;
    field.setBytes(original.toStdString());
    // Installing a handler returns the one before it. This swap is how the test gets hold of the
    // field's handler, which the next line puts back.
    const QAccessible::UpdateHandler fields = QAccessible::installUpdateHandler(hear);
    QAccessible::installUpdateHandler(fields);
    QVERIFY(fields != hear);
    const int windowStart = size - static_cast<int>(field.text().size());
    QVERIFY(windowStart > 0);
    // Creating and filling the field may already have been heard, so the list is emptied before
    // the two events are counted.
    heard.clear();
    // The position is the window's length, the end of what the line edit knows. Translated, it is
    // windowStart plus that length, which is size.
    QAccessibleTextInsertEvent typed(&field, static_cast<int>(field.text().size()), QStringLiteral("b"));
    fields(&typed);
    // Position 3 is deliberately not where the cursor stands. The field must report its cursor's
    // real place, at the end of the text, instead of passing on or shifting the number it was
    // given.
    QAccessibleTextCursorEvent moved(&field, 3);
    fields(&moved);
    QCOMPARE(heard.size(), std::size_t(2));
    QCOMPARE(heard[0].type, QAccessible::TextInserted);
    QCOMPARE(heard[0].position, size);
    QCOMPARE(heard[0].text, QStringLiteral("b"));
    QCOMPARE(heard[1].type, QAccessible::TextCaretMoved);
    QCOMPARE(heard[1].position, size); // where the field's cursor is in the whole text
}

// Only the caret moves when the window does: the text a screen reader knows stays. Qt
// tells of a new text as it sets it, which the field's handler hears here in the same
// place, since the offscreen platform has no bridge to make Qt tell.
void LongTextEditTest::windowMovesUnheard() {
    LongTextEdit field;
    field.setBytes(longText(false).toStdString());
    const QAccessible::UpdateHandler fields = QAccessible::installUpdateHandler(hear);
    QAccessible::installUpdateHandler(fields);
    connect(&field, &QLineEdit::textChanged, &field, [&](const QString& text) {
        QAccessibleTextUpdateEvent updated(&field, 0, QString(), text);
        fields(&updated);
    });
    heard.clear();
    QTest::keyClick(&field, Qt::Key_Home);
    for (int i = 0; i < 5000; ++i)
        QTest::keyClick(&field, Qt::Key_Right);
    QTest::keyClick(&field, Qt::Key_End);
    QVERIFY(field.cursorByte() > 0);
    for (const HeardEvent& event : heard)
        QCOMPARE(event.type, QAccessible::TextCaretMoved);
    vantor::testing::type(field, QStringLiteral("x")); // an edit is told
    QCOMPARE(heard.size(), std::size_t(1));
}

// A text whose last window would start inside a character still ends where the text does.
void LongTextEditTest::reachingTheEnd_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("before"); // typed at the start first
    const QByteArray as = QByteArray(4095, 'a');
    QTest::newRow("UTF-8, 2-byte character at size - 4096") << "\xc3\xa9" + as << QString();
    QTest::newRow("UTF-8, 3-byte character") << "\xe2\x82\xac" + as << QString();
    QTest::newRow("UTF-8, 4-byte character") << "\xf0\x9f\x98\x80" + as << QString();
    QTest::newRow("Windows-1252 turned UTF-8 by a typed letter") << "\xe9" + as + "\xff" << QStringLiteral("Ω");
}

void LongTextEditTest::reachingTheEnd() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, before);
    for (const int way : {0, 1, 2}) { // End, Right, an accessible caret at the end
        LongTextEdit field;
        field.setBytes(bytes.toStdString());
        QTest::keyClick(&field, Qt::Key_Home);
        vantor::testing::type(field, before);
        const QByteArray start = bytesOf(field.bytes());
        QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(&field)->textInterface();
        if (way == 0)
            QTest::keyClick(&field, Qt::Key_End);
        else if (way == 1)
            for (int i = 0; i < 5000; ++i)
                QTest::keyClick(&field, Qt::Key_Right);
        else
            text->setCursorPosition(text->characterCount());
        QCOMPARE(field.cursorByte(), std::size_t(start.size()));
        vantor::testing::type(field, QStringLiteral("X"));
        QVERIFY(bytesOf(field.bytes()) == start + "X");
        QTest::keyClick(&field, Qt::Key_Backspace);
        QTest::keyClick(&field, Qt::Key_Backspace);
        QVERIFY(bytesOf(field.bytes()) == QString::fromUtf8(start).chopped(1).toUtf8());
    }
}

// A character outside the BMP is two QString positions; it still types over the whole
// selection.
void LongTextEditTest::typedOverAWholeSelection_data() {
    QTest::addColumn<Keys>("keys");
    QTest::addColumn<QByteArray>("kept");
    const QByteArray as(10000, 'a');
    QTest::newRow("Select All") << Keys{{Qt::Key_A, ctrl}} << QByteArray();
    QTest::newRow("Shift+Home from the end") << Keys{{Qt::Key_End, none}, {Qt::Key_Home, shift}} << QByteArray();
    QTest::newRow("Shift+End from one in") << Keys{{Qt::Key_Home, none}, {Qt::Key_Right, none}, {Qt::Key_End, shift}}
                                           << QByteArray("a");
}

void LongTextEditTest::typedOverAWholeSelection() {
    QFETCH(Keys, keys);
    QFETCH(QByteArray, kept);
    LongTextEdit field;
    field.setBytes(std::string(10000, 'a'));
    press(field, keys);
    vantor::testing::type(field, QStringLiteral("😀"));
    QCOMPARE(bytesOf(field.bytes()), kept + "\xf0\x9f\x98\x80");
    QInputMethodEvent committed; // an input method's commit, the same
    committed.setCommitString(QStringLiteral("😀"));
    QTest::keyClick(&field, Qt::Key_A, ctrl);
    QApplication::sendEvent(&field, &committed);
    QCOMPARE(bytesOf(field.bytes()), QByteArray("\xf0\x9f\x98\x80"));
    field.setBytes(std::string(10000, 'a')); // composing first takes the selection away too
    QTest::keyClick(&field, Qt::Key_Home, shift);
    QInputMethodEvent composing(QStringLiteral("e"), {});
    QApplication::sendEvent(&field, &composing);
    QCOMPARE(field.characterCount(), 0); // what is composed is not text yet
    QApplication::sendEvent(&field, &committed);
    QCOMPARE(bytesOf(field.bytes()), QByteArray("\xf0\x9f\x98\x80"));
}

// A word longer than the window: Ctrl with the arrows, Backspace and Delete take all of
// it, as in a stock edit. A masked text is one word.
void LongTextEditTest::wordsAcrossTheWindow_data() {
    QTest::addColumn<bool>("masked");
    QTest::addColumn<Keys>("keys");
    QTest::addColumn<QByteArray>("saved");
    QTest::addColumn<int>("cursor");
    const QByteArray word(8191, 'w');
    const QByteArray text = "x " + word + " y";
    const int size = static_cast<int>(text.size());
    for (const bool masked : {false, true}) {
        const QByteArray mode = masked ? "masked: " : "plain: ";
        QTest::newRow(mode + "Ctrl+Backspace") << masked << Keys{{Qt::Key_End, none}, {Qt::Key_Left, none}, {Qt::Key_Left, none}, {Qt::Key_Backspace, ctrl}}
            << (masked ? QByteArray(" y") : QByteArray("x  y")) << (masked ? 0 : 2);
        QTest::newRow(mode + "Ctrl+Delete") << masked << Keys{{Qt::Key_Home, none}, {Qt::Key_Right, none}, {Qt::Key_Right, none}, {Qt::Key_Delete, ctrl}}
            << (masked ? QByteArray("x ") : QByteArray("x y")) << 2;
        QTest::newRow(mode + "Ctrl+Left") << masked << Keys{{Qt::Key_End, none}, {Qt::Key_Left, none}, {Qt::Key_Left, none}, {Qt::Key_Left, ctrl}}
            << text << (masked ? 0 : 2);
        QTest::newRow(mode + "Ctrl+Right") << masked << Keys{{Qt::Key_Home, none}, {Qt::Key_Right, none}, {Qt::Key_Right, none}, {Qt::Key_Right, ctrl}}
            << text << (masked ? size : size - 1);
        // The selection grows by the word before the caret, and what it then holds goes.
        QTest::newRow(mode + "Select All, Ctrl+Backspace") << masked << Keys{{Qt::Key_A, ctrl}, {Qt::Key_Backspace, ctrl}}
            << (masked ? text : QByteArray("y")) << 0;
        QTest::newRow(mode + "Ctrl+Shift+Left, typed over") << masked << Keys{{Qt::Key_End, none}, {Qt::Key_Left, none}, {Qt::Key_Left, none}, {Qt::Key_Left, ctrl | shift}, {Qt::Key_Z, none}}
            << (masked ? QByteArray("z y") : QByteArray("x z y")) << (masked ? 1 : 3);
        // A selection the caret's word step takes back to its anchor is gone: Ctrl+Delete
        // then takes the character after the caret, as QLineEdit's does; Ctrl+Backspace
        // takes nothing.
        QTest::newRow(mode + "Ctrl+Shift+Left, Ctrl+Delete") << masked << Keys{{Qt::Key_End, none}, {Qt::Key_Left, none}, {Qt::Key_Left, ctrl | shift}, {Qt::Key_Delete, ctrl}}
            << text.chopped(1) << size - 1;
        QTest::newRow(mode + "Ctrl+Shift+Right, Ctrl+Backspace") << masked << Keys{{Qt::Key_Home, none}, {Qt::Key_Right, none}, {Qt::Key_Right, none}, {Qt::Key_Right, ctrl | shift}, {Qt::Key_Backspace, ctrl}}
            << (masked ? text.mid(2) : text) << (masked ? 0 : 2);
    }
}

void LongTextEditTest::wordsAcrossTheWindow() {
    QFETCH(bool, masked);
    QFETCH(Keys, keys);
    QFETCH(QByteArray, saved);
    QFETCH(int, cursor);
    LongTextEdit field;
    field.setEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
    field.setBytes(("x " + QByteArray(8191, 'w') + " y").toStdString());
    press(field, keys);
    QCOMPARE(bytesOf(field.bytes()).size(), saved.size());
    QVERIFY(bytesOf(field.bytes()) == saved);
    QCOMPARE(field.cursorByte(), std::size_t(cursor));
}

void LongTextEditTest::clicksOnALongWord_data() {
    QTest::addColumn<bool>("masked");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<QByteArray>("saved"); // after typing z over the selection
    // A stock edit selects the whole word on a double-click (a masked text is one word),
    // and the whole text on a triple-click.
    QTest::newRow("plain: double-click") << false << 2 << QByteArray("x z y");
    QTest::newRow("plain: triple-click") << false << 3 << QByteArray("z");
    QTest::newRow("masked: double-click") << true << 2 << QByteArray("z");
    QTest::newRow("masked: triple-click") << true << 3 << QByteArray("z");
}

void LongTextEditTest::clicksOnALongWord() {
    QFETCH(bool, masked);
    QFETCH(int, clicks);
    QFETCH(QByteArray, saved);
    LongTextEdit field;
    field.setEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
    field.resize(200, 30);
    field.setBytes(("x " + QByteArray(8191, 'w') + " y").toStdString());
    field.show();
    QVERIFY(QTest::qWaitForWindowExposed(&field));
    QTest::keyClick(&field, Qt::Key_Home);
    field.repaint();
    const QPointF inTheWord(40, 15);
    const auto send = [&](QEvent::Type type, Qt::MouseButtons held) {
        QMouseEvent event(type, inTheWord, field.mapToGlobal(inTheWord), Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(&field, &event);
    };
    send(QEvent::MouseButtonPress, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
    send(QEvent::MouseButtonDblClick, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
    if (clicks == 3) {
        send(QEvent::MouseButtonPress, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, Qt::NoButton);
    }
    QTest::keyClicks(&field, QStringLiteral("z"));
    QCOMPARE(bytesOf(field.bytes()), saved);
}

// The second double-click's first press is a triple-click, which selects all and puts the
// caret at the end; the word is still the one under the pointer, as in a stock edit.
void LongTextEditTest::doubleClickAfterADoubleClick() {
    LongTextEdit field;
    field.resize(200, 30);
    field.setBytes("aa ");
    field.show();
    QVERIFY(QTest::qWaitForWindowExposed(&field));
    field.repaint();
    const auto doubleClick = [&](qreal x) {
        const QPointF at(x, 15);
        for (const auto& [type, held] : {std::pair(QEvent::MouseButtonPress, Qt::LeftButton), std::pair(QEvent::MouseButtonRelease, Qt::NoButton),
                                         std::pair(QEvent::MouseButtonDblClick, Qt::LeftButton), std::pair(QEvent::MouseButtonRelease, Qt::NoButton)}) {
            QMouseEvent event(type, at, field.mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
            QApplication::sendEvent(&field, &event);
        }
    };
    doubleClick(5);
    doubleClick(8);
    QCOMPARE(field.selectedText(), QStringLiteral("aa"));
    QCOMPARE(field.cursorPosition(), 2);
}

// In a field wide enough to show the whole window, a Shift+click on its first character
// selects the window, as a stock edit selects from the caret to the character clicked:
// only a press that follows a double-click selects the whole text.
void LongTextEditTest::shiftClickAcrossAWholeWindow() {
    LongTextEdit field;
    field.resize(1 << 17, 30);
    const QByteArray text = QByteArray(4096, 'w') + " abcdefg";
    field.setBytes(text.toStdString());
    field.show();
    QVERIFY(QTest::qWaitForWindowExposed(&field));
    field.repaint();
    const qsizetype windowStart = field.charactersBeforeWindow();
    QVERIFY2(windowStart > 0, "the window starts within the text");
    const QPointF start(1, 15);
    for (const auto& [type, held] : {std::pair(QEvent::MouseButtonPress, Qt::LeftButton), std::pair(QEvent::MouseButtonRelease, Qt::NoButton)}) {
        QMouseEvent event(type, start, field.mapToGlobal(start), Qt::LeftButton, held, shift);
        QApplication::sendEvent(&field, &event);
    }
    QCOMPARE(field.anchorByte(), std::optional<std::size_t>(text.size()));
    QCOMPARE(field.cursorByte(), std::size_t(windowStart));
}

namespace {

// The context menu open now, from a key or the mouse, and its command of that caption.
void chooseFromOpenMenu(const char* caption) {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY2(menu, caption);
    for (QAction* action : menu->actions())
        if (action->text().section(QLatin1Char('\t'), 0, 0) == QLineEdit::tr(caption)) {
            menu->close();
            action->trigger();
            return;
        }
    QFAIL(caption);
}

} // namespace

void LongTextEditTest::keyboardContextMenu() {
    QWidget window;
    auto* field = new LongTextEdit(&window);
    openContextMenuOnRelease(*field, [field] { return field->createWholeTextContextMenu(); });
    followEditKeyConventions(*field);
    const QByteArray original = longText(true).left(9000);
    field->setBytes(original.toStdString());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Menu);
    chooseFromOpenMenu("Select All");
    QTest::keyClick(field, Qt::Key_F10, shift);
    chooseFromOpenMenu("&Copy");
    QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromLatin1(original));
    QTest::keyClick(field, Qt::Key_Menu);
    chooseFromOpenMenu("Delete");
    QCOMPARE(bytesOf(field->bytes()), QByteArray());
}

// The caret never stands between the two halves of a character beyond the BMP, which a
// masked text shows as two bullets, so no edit leaves half of one.
void LongTextEditTest::halfCharacters_data() {
    QTest::addColumn<bool>("masked");
    QTest::addColumn<QString>("text");
    QTest::addColumn<Keys>("keys");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("result");
    for (const bool masked : {false, true}) {
        const QByteArray mode = masked ? "masked: " : "plain: ";
        QTest::newRow(mode + "Left, Backspace") << masked << QStringLiteral("a😀") << Keys{{Qt::Key_Left, none}, {Qt::Key_Backspace, none}}
                                                << QString() << QStringLiteral("😀");
        QTest::newRow(mode + "Left, Delete") << masked << QStringLiteral("a😀") << Keys{{Qt::Key_Left, none}, {Qt::Key_Delete, none}}
                                             << QString() << QStringLiteral("a");
        QTest::newRow(mode + "Home, Right, Backspace") << masked << QStringLiteral("😀b") << Keys{{Qt::Key_Home, none}, {Qt::Key_Right, none}, {Qt::Key_Backspace, none}}
                                                       << QString() << QStringLiteral("b");
        QTest::newRow(mode + "Left, combining mark typed") << masked << QStringLiteral("😀") << Keys{{Qt::Key_Left, none}}
                                                           << QStringLiteral("\u0301") << QStringLiteral("\u0301😀");
        QTest::newRow(mode + "Shift+Left, typed over") << masked << QStringLiteral("a😀") << Keys{{Qt::Key_Left, shift}}
                                                       << QStringLiteral("b") << QStringLiteral("ab");
    }
}

void LongTextEditTest::halfCharacters() {
    QFETCH(bool, masked);
    QFETCH(QString, text);
    QFETCH(Keys, keys);
    QFETCH(QString, typed);
    QFETCH(QString, result);
    LongTextEdit field;
    field.setEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
    field.setBytes(text.toStdString());
    press(field, keys);
    vantor::testing::type(field, typed);
    QCOMPARE(field.text(), result);
    QCOMPARE(bytesOf(field.bytes()), result.toUtf8());
}

// Moving the caret by a screen reader in a text that fits the window keeps the edits
// undoable, as a stock edit does.
void LongTextEditTest::accessibleCaretKeepsUndo() {
    LongTextEdit field;
    field.setBytes("ann");
    vantor::testing::type(field, QStringLiteral("€"));
    QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(&field)->textInterface();
    text->setCursorPosition(1);
    QCOMPARE(field.cursorPosition(), 1);
    QTest::keyClick(&field, Qt::Key_Z, ctrl);
    QCOMPARE(bytesOf(field.bytes()), QByteArray("ann"));
}

// A masked field copies nothing, but Cut still deletes what is selected.
void LongTextEditTest::maskedCutAcrossTheWindow() {
    LongTextEdit field;
    field.setEchoMode(QLineEdit::Password);
    field.setBytes(longText(false).toStdString());
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::keyClick(&field, Qt::Key_Home, shift);
    QTest::keyClick(&field, Qt::Key_X, ctrl);
    QCOMPARE(bytesOf(field.bytes()), QByteArray());
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
}

// Asking for the bytes (a save) between two edits loses neither.
void LongTextEditTest::typingAfterBytesWereAsked() {
    for (const QByteArray& original : {QByteArray("Alice"), longText(false)}) {
        LongTextEdit field;
        field.setBytes(original.toStdString());
        vantor::testing::type(field, QStringLiteral("x"));
        QVERIFY(bytesOf(field.bytes()) == original + "x");
        vantor::testing::type(field, QStringLiteral("y"));
        QVERIFY(bytesOf(field.bytes()) == original + "xy");
        QTest::keyClick(&field, Qt::Key_Home);
        vantor::testing::type(field, QStringLiteral("z"));
        QVERIFY(bytesOf(field.bytes()) == "z" + original + "xy");
    }
}

// Memory running out while a long text is edited: the error box, and the bytes the
// field reads in place stay as they were; the edit can go on afterwards.
void LongTextEditTest::allocationFailureWhileEditing() {
    const std::string source = longText(true).repeated(20).toStdString(); // 2 MiB
    std::vector<MessageBoxRequest> boxes;
    const ScopedMessageBoxHook answer([&](const MessageBoxRequest& box) { boxes.push_back(box); });
    LongTextEdit field;
    field.readInPlace(source);
    QTest::keyClick(&field, Qt::Key_Home);
    {
        const vantor::testing::FailingAllocations pressure(source.size() / 2);
        vantor::testing::type(field, QStringLiteral("Ω")); // the whole text must become UTF-8
        QTest::keyClick(&field, Qt::Key_End);
        QTest::keyClick(&field, Qt::Key_A, ctrl);
        QTest::keyClick(&field, Qt::Key_C, ctrl);
        QVERIFY(pressure.failures() > 0);
    }
    QVERIFY(!boxes.empty());
    QCOMPARE(boxes.front().icon, MessageIcon::Error);
    QVERIFY(source == longText(true).repeated(20).toStdString());
    QTest::keyClick(&field, Qt::Key_End);
    QVERIFY(field.bytes() == "\xce\xa9" + *encode(QString::fromLatin1(source), TextEncoding::Utf8));
}

QTEST_MAIN(LongTextEditTest)
#include "longTextEditTest.moc"

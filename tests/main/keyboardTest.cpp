// The main window from the keyboard: what desktop users expect of Return, Alt and
// Shift+F10, on top of the program's own key rules (no key preview, F1 from the edits,
// Backspace and Delete counted in the password field).

#include "mainFixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace vantor;
using namespace vantor::testing;

namespace {

const char* const buttons[] = {"btnSave", "btnLoad", "btnExit", "btnClear", "btnAdvice"};
const char* const edits[] = {"edName", "edPass", "edMouseMove", "edMouseDown",
                             "edKeyboard", "edAdvise", "edHelp", "edMeanTime"};

// A popup menu is a top-level widget of its own, so it is sought there and not among the window's
// children. Visibility is tested because a menu that was closed may still exist. Null means that
// no menu is open.
QMenu* openPopup() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* menu = qobject_cast<QMenu*>(widget); menu && menu->isVisible())
            return menu;
    return nullptr;
}

// Asks for the active popup anew on each turn, since closing one can leave another beneath it
// active. It returns only once none is left.
void closePopups() {
    while (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
}

} // namespace

// Each test function builds its own fixture, so every data row starts with a fresh window and
// profile, and no count or text carries over from the row before.
class KeyboardTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void enterPressesTheFocusedButton_data();
    void enterPressesTheFocusedButton();
    void altWithALetterTypesNothing_data();
    void altWithALetterTypesNothing();
    void keyRulesHoldUnderModifiers();
    void contextMenuFromTheKeyboard_data();
    void contextMenuFromTheKeyboard();
};

// Two rows for each of the five buttons, ten in all. The key travels as an int and is turned back
// into a Qt::Key by the test.
void KeyboardTest::enterPressesTheFocusedButton_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("key");
    for (const char* name : buttons) {
        QTest::addRow("Return on %s", name) << QString::fromLatin1(name) << int(Qt::Key_Return);
        QTest::addRow("keypad Enter on %s", name) << QString::fromLatin1(name) << int(Qt::Key_Enter);
    }
}

void KeyboardTest::enterPressesTheFocusedButton() {
    QFETCH(QString, button);
    QFETCH(int, key);
    MainWindowFixture fixture;
    fixture.show();
    QPushButton& target = fixture.button(button.toLatin1().constData());
    QSignalSpy clicks(&target, &QPushButton::clicked);
    // Queued before the key press, because a modal dialog holds up the code that opened it until
    // it is closed. For a button that opens no dialog the callback finds nothing to close.
    fixture.closeNextDialogAfter(0); // Advice opens its dialog
    target.setFocus();
    // The keypad's Enter is sent with the keypad modifier, as a real keyboard reports it.
    QTest::keyClick(&target, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    QCOMPARE(clicks.count(), 1);
}

// Both text fields with five letters each make ten rows.
void KeyboardTest::altWithALetterTypesNothing_data() {
    QTest::addColumn<QString>("edit");
    QTest::addColumn<char>("letter");
    for (const QString& name : {QStringLiteral("edName"), QStringLiteral("edPass")})
        for (char letter : {'f', 'h', 'o', 'g', 'x'})
            QTest::addRow("Alt+%c in %s", letter, qPrintable(name)) << name << letter;
}

void KeyboardTest::altWithALetterTypesNothing() {
    QFETCH(QString, edit);
    QFETCH(char, letter);
    MainWindowFixture fixture;
    fixture.show();
    QLineEdit& field = fixture.edit(edit.toLatin1().constData());
    field.setFocus();
    const QString before = field.text();
    QTest::keyClick(&field, letter, Qt::AltModifier);
    // An unchanged text alone could also mean a field that takes no keys at all; typing the same
    // letter without Alt further down rules that out.
    QCOMPARE(field.text(), before);
    QVERIFY(!openPopup());
    // Without Alt the same key types as usual.
    QTest::keyClick(&field, letter);
    QCOMPARE(field.text(), before + QLatin1Char(letter));
}

void KeyboardTest::keyRulesHoldUnderModifiers() {
    MainWindowFixture fixture;
    fixture.show();
    QLineEdit& password = fixture.edit("edPass");
    password.setFocus();
    password.setText(QStringLiteral("abcdef"));
    // Read after setText, so that only the key presses below can account for the difference.
    const std::int32_t before = fixture.window().User.Keyboard;
    for (Qt::KeyboardModifiers shift : {Qt::NoModifier, Qt::AltModifier, Qt::ShiftModifier, Qt::ControlModifier}) {
        QTest::keyClick(&password, Qt::Key_Backspace, shift);
        QTest::keyClick(&password, Qt::Key_Delete, shift);
    }
    // Four modifiers times two keys make 8. A key counts even when it has nothing to remove:
    // setText leaves the cursor at the end, so the first Delete finds no character after it.
    QCOMPARE(fixture.window().User.Keyboard, before + 8);
    // F1 with Alt still opens help from an edit.
    const std::int32_t help = fixture.window().User.Help;
    // Has to come before F1, for the help dialog would otherwise stay open and keep the key press
    // from returning.
    fixture.closeNextDialogAfter(0);
    QTest::keyClick(&fixture.edit("edName"), Qt::Key_F1, Qt::AltModifier);
    QCOMPARE(fixture.window().User.Help, help + 1);
}

void KeyboardTest::contextMenuFromTheKeyboard_data() {
    QTest::addColumn<QString>("edit");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    for (const char* name : edits) {
        QTest::addRow("Shift+F10 in %s", name) << QString::fromLatin1(name) << int(Qt::Key_F10) << int(Qt::ShiftModifier);
        QTest::addRow("Menu in %s", name) << QString::fromLatin1(name) << int(Qt::Key_Menu) << int(Qt::NoModifier);
    }
}

void KeyboardTest::contextMenuFromTheKeyboard() {
    QFETCH(QString, edit);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    MainWindowFixture fixture;
    fixture.show();
    // Taken through field() and not edit(), which stops the run on a widget that is not a
    // QLineEdit; the names here include the figures' fields.
    QWidget& field = fixture.field(edit.toLatin1().constData());
    field.setFocus();
    QTest::keyClick(&field, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // Runs the event loop until the menu shows, so it may open later than the key press itself.
    QTRY_VERIFY(openPopup());
    // The menu is closed and seen to be gone before the fixture is destroyed, so none is left over
    // for the next row.
    closePopups();
    QTRY_VERIFY(!openPopup());
}

QTEST_MAIN(KeyboardTest)
#include "keyboardTest.moc"

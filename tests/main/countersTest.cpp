// The interaction counters, driven through the window system as real input would be.

#include "mainFixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QDialog>
#include <QTest>
#include <QTimer>

#include <limits>

using namespace vantor;
using namespace vantor::testing;

namespace {

// Opens a modal dialog on the window and lets it receive the release, so the main window never
// gets that event. The call returns once the dialog has closed.
void releaseInADialog(MainWindowFixture& fixture, Qt::MouseButton button) {
    QDialog dialog(&fixture.window());
    // The zero timer fires only when exec runs its event loop, by which time the dialog is shown
    // and has a window handle to send the release to. Capturing by reference is sound because exec
    // does not return before accept.
    QTimer::singleShot(0, &dialog, [&] {
        // The pointer stays where it is: Qt adds a move before the next press when it
        // has moved.
        const QPoint pointer = dialog.mapFromGlobal(fixture.window().mapToGlobal(fixture.pointer()));
        QTest::mouseRelease(dialog.windowHandle(), button, {}, pointer);
        dialog.accept();
    });
    dialog.exec();
}

// A pointer scenario: steps separated by ';'.
//   m X Y   move to client position X, Y
//   e X Y   the pointer enters the window at client position X, Y (an entry, no move)
//   p B     press button B (L, R, M or X for the first extra button) where the pointer is
//   r B     release it
//   d       double-click the left button where the pointer is
//   x B     a dialog opens and takes the release of button B, as a box opened meanwhile does
void play(MainWindowFixture& fixture, const QString& script) {
    const auto button = [](const QString& name) {
        if (name == QLatin1String("L"))
            return Qt::LeftButton;
        if (name == QLatin1String("R"))
            return Qt::RightButton;
        if (name == QLatin1String("M"))
            return Qt::MiddleButton;
        // Reached for X and for any letter other than L, R and M.
        return Qt::XButton1;
    };
    for (const QString& step : script.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // Skipping empty parts drops the blank after each ';', so " m 421 50" still gives "m",
        // "421" and "50", and word[0] is always the step's letter.
        const QStringList word = step.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (word[0] == QLatin1String("m"))
            fixture.moveTo(QPoint(word[1].toInt(), word[2].toInt()));
        else if (word[0] == QLatin1String("e"))
            fixture.enterAt(QPoint(word[1].toInt(), word[2].toInt()));
        else if (word[0] == QLatin1String("p"))
            fixture.press(button(word[1]));
        else if (word[0] == QLatin1String("r"))
            fixture.release(button(word[1]));
        else if (word[0] == QLatin1String("d"))
            fixture.doubleClick();
        else if (word[0] == QLatin1String("x"))
            releaseInADialog(fixture, button(word[1]));
        else
            qFatal("unknown step %s", qPrintable(step));
    }
}

QByteArray storedProfile(const QByteArray& password) { return profileBytes("ann", password); }

} // namespace

// Each test starts its own window from a profile it writes, so the counts begin at known values.
// The expected totals cover a whole script, including the first move that brings the pointer into
// place.
class CountersTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pointer_data();
    void pointer();
    void countsWrapAround();
    void movesRefreshTheFields();

    void keys_data();
    void keys();
    void keyCountShowsAtTheNextRefresh();
    void editStillEdits();

    void leavingPassword_data();
    void leavingPassword();
    void saveButtonSavesTheStoredPassword();
    void menuSaveSavesTheTypedPassword();

    void clearZeroesFiguresOnly();
};

void CountersTest::pointer_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("moves");
    QTest::addColumn<int>("presses");

    // SmallShape covers client x 416..488, y 40..112; Shape x 376..560, y 32..168.
    QTest::newRow("moves inside the small square") << "m 420 50; m 421 50; m 422 51" << 3 << 0;
    // The points 417,41 and 487,111 are in the corners of the bounding square but outside the
    // circle drawn in it. They count, so the rectangle decides and not the drawn shape.
    QTest::newRow("corner of the square outside the circle") << "m 417 41; m 418 41; m 487 111" << 3 << 0;
    // Tries each edge with one point on either side: x 416 and 488 and y 112 and 40 count, while
    // 415, 489, 113 and 39 do not, which makes 4.
    QTest::newRow("left and top edges inside, right and bottom outside")
        << "m 415 50; m 416 50; m 488 50; m 489 50; m 450 112; m 450 113; m 450 40; m 450 39" << 4 << 0;
    QTest::newRow("moves over the large ellipse only") << "m 380 100; m 550 160; m 400 150" << 0 << 0;
    // The left press gives the pointer to the large ellipse until the release, so the moves at 420
    // and 430 are not counted although they cross the small square.
    QTest::newRow("left drag from the large ellipse across the small one")
        << "m 380 100; p L; m 420 60; m 430 60; m 500 60; r L" << 0 << 1;
    // The same path with the right button counts both moves over the small square, as only the
    // left button captures.
    QTest::newRow("right drag from the large ellipse across the small one")
        << "m 380 100; p R; m 420 60; m 430 60; m 500 60; r R" << 2 << 1;
    QTest::newRow("middle drag across the small one") << "m 380 100; p M; m 420 60; r M" << 1 << 1;
    // While the small square holds the capture, moves count wherever they go, even at negative
    // positions outside the window. The first move and the four during the drag make 5; the one
    // after the release does not count.
    QTest::newRow("left press inside the small square dragged out of the window")
        << "m 420 60; p L; m 500 60; m 700 300; m 600 -30; m -20 500; r L; m 500 200" << 5 << 0;
    // The moves at 420,60 and 500,60 count, the second by capture. After the release 501,60 is
    // outside and 420,61 inside, which makes 3.
    QTest::newRow("capture ends at the left release")
        << "m 420 60; p L; m 500 60; r L; m 501 60; m 420 61" << 3 << 0;
    QTest::newRow("right press inside the small square does not capture")
        << "m 420 60; p R; m 500 60; m 430 60; r R" << 2 << 0;
    // The first three presses are on corners of the rectangle and count, though the ellipse does
    // not reach there. Those at x 561 and 375 are one pixel outside and do not.
    QTest::newRow("presses on the large rectangle's corners")
        << "m 376 32; p L; r L; m 560 168; p R; r R; m 376 168; p M; r M; m 561 100; p L; r L; m 375 100; p L; r L"
        << 0 << 3;
    // The small square lies wholly inside the large rectangle but takes the presses on it, so they
    // are not counted as presses on the large one.
    QTest::newRow("press on the small square is not counted") << "m 420 60; p L; r L; p R; r R" << 1 << 0;
    // The second press of a double-click arrives as a double-click event, which has to count like
    // a plain press.
    QTest::newRow("double-click on the large ellipse counts twice") << "m 380 100; d" << 0 << 2;
    QTest::newRow("double-click on the small square") << "m 420 60; d" << 1 << 0;
    QTest::newRow("an extra button is not counted") << "m 380 100; p X; r X" << 0 << 0;
    // A right press on another control leaves later moves free to count over the small square. The
    // rows after it show that a left press keeps them, whichever control it began on.
    QTest::newRow("right press on an edit dragged over the small square")
        << "m 100 35; p R; m 420 60; m 425 62; r R" << 2 << 0;
    QTest::newRow("left press on an edit dragged over the small square")
        << "m 100 35; p L; m 420 60; m 425 62; r L" << 0 << 0;
    QTest::newRow("left press on the picture dragged over the small square")
        << "m 320 200; p L; m 420 60; r L" << 0 << 0;
    QTest::newRow("left press on the background dragged over the small square")
        << "m 290 300; p L; m 420 60; r L" << 0 << 0;
    QTest::newRow("left press on a label dragged over the small square")
        << "m 10 33; p L; m 420 60; r L" << 0 << 0;
    QTest::newRow("left press on a button dragged over the small square")
        << "m 150 285; p L; m 420 60; r L" << 0 << 0;
    // The point 500,60 is inside the large rectangle, yet the right press there counts as no
    // press, because the small square has the capture. The move to 380,100 still counts after it,
    // giving 3.
    QTest::newRow("right press held while the left button captures")
        << "m 420 60; p L; m 500 60; p R; m 380 100; r R; r L" << 3 << 0;
    // Releasing the right button must not end a capture that the left one began: 510,60 and
    // 380,100 still count, and only 381,100, after the left release, does not.
    QTest::newRow("a right click during the capture leaves it on")
        << "m 420 60; p L; m 500 60; p R; r R; m 510 60; m 380 100; r L; m 381 100" << 4 << 0;
    // The window never sees the left release here. Both right presses at 380,100 must still go to
    // the large ellipse, so the capture may not outlive the dialog.
    QTest::newRow("a left release taken by a dialog ends the capture")
        << "m 420 60; p L; m 380 100; x L; p R; r R; p R; r R" << 2 << 2;
    // The next left press must count for the large ellipse and start afresh. The moves are 420,60
    // before the press, 380,100 by capture and 420,60 at the end.
    QTest::newRow("a left release taken by a dialog, then a left click")
        << "m 420 60; p L; m 380 100; x L; p L; r L; m 420 60" << 3 << 1;
    // With the capture gone, neither 381,100 nor 500,60 counts, so the total stays at the 2 moves
    // made before the dialog.
    QTest::newRow("a left release taken by a dialog, then a move")
        << "m 420 60; p L; m 380 100; x L; m 381 100; m 500 60" << 2 << 0;
    // The window system may report an entry alone or an entry and a move at the same place;
    // either is one movement report.
    QTest::newRow("an entry over the small square is a move") << "e 420 60" << 1 << 0;
    QTest::newRow("an entry and a move at the same place are one move") << "e 420 60; m 420 60" << 1 << 0;
    QTest::newRow("an entry, then moves") << "e 420 60; m 421 60; m 422 61" << 3 << 0;
    // The third report is at the same place as the entry but follows a move elsewhere, so it
    // counts again. Only a move that directly repeats the entry's place is left out.
    QTest::newRow("back at the entry's place after a move") << "e 420 60; m 421 60; m 420 60" << 3 << 0;
    QTest::newRow("an entry elsewhere, then onto the small square") << "e 300 200; m 420 60" << 1 << 0;
    // An entry obeys the capture as a move does: held by the large ellipse it counts nothing over
    // the small square, and in the next row, held by the small square, it counts even at 600,300.
    QTest::newRow("an entry during a left capture from the large ellipse")
        << "m 380 100; p L; e 420 60; m 421 60; r L" << 0 << 1;
    QTest::newRow("an entry during a left capture from the small square")
        << "m 420 60; p L; e 600 300; m 601 300; r L" << 3 << 0;
}

void CountersTest::pointer() {
    QFETCH(QString, script);
    QFETCH(int, moves);
    QFETCH(int, presses);
    MainWindowFixture fixture(profileBytes("ann", ""));
    fixture.show();
    play(fixture, script);
    // Compares the user record and not the text of the fields, so the result does not depend on
    // when the window refreshes them.
    QCOMPARE(fixture.window().User.MouseMove, moves);
    QCOMPARE(fixture.window().User.MouseDown, presses);
    QCOMPARE(fixture.folder().profile(), profileBytes("ann", "")); // counting writes nothing
}

void CountersTest::countsWrapAround() {
    const std::int32_t max = std::numeric_limits<std::int32_t>::max();
    // The first three figures are the mouse moves, the mouse presses and the keys. Each starts at
    // 2147483647, and the steps below add exactly one to each, so all three must become
    // -2147483648.
    MainWindowFixture fixture(profileBytes("ann", "", {max, max, max}));
    fixture.show();
    play(fixture, "m 420 60; m 380 100; p L; r L");
    fixture.edit("edPass").setFocus();
    // The password is empty, so this Backspace deletes nothing, and it counts all the same.
    QTest::keyClick(&fixture.edit("edPass"), Qt::Key_Backspace);
    const std::int32_t min = std::numeric_limits<std::int32_t>::min();
    QCOMPARE(fixture.window().User.MouseMove, min);
    QCOMPARE(fixture.window().User.MouseDown, min);
    QCOMPARE(fixture.window().User.Keyboard, min);
}

void CountersTest::movesRefreshTheFields() {
    MainWindowFixture fixture(profileBytes("ann", ""));
    fixture.show();
    fixture.edit("edName").setText(QStringLiteral("typed"));
    play(fixture, "m 420 60; m 421 60");
    QCOMPARE(fixture.figure("edMouseMove").text(), QStringLiteral("2"));
    // A counted move rewrites every field from the user record, not just the figure. The typed
    // name was never stored in the record, so "ann" comes back.
    QCOMPARE(fixture.edit("edName").text(), QStringLiteral("ann"));
    fixture.edit("edName").setText(QStringLiteral("typed"));
    // The move to 380,100 is outside the small square, so the move figure stays at 2. The press is
    // counted, and the name is back at "ann" after it.
    play(fixture, "m 380 100; p R; r R");
    QCOMPARE(fixture.figure("edMouseMove").text(), QStringLiteral("2"));
    QCOMPARE(fixture.figure("edMouseDown").text(), QStringLiteral("1"));
    QCOMPARE(fixture.edit("edName").text(), QStringLiteral("ann"));
}

void CountersTest::keys_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("key");
    // Qt Test requires each value to have exactly its column's type, hence the conversions of keys
    // to int and of single modifiers to KeyboardModifiers in the rows.
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("autoRepeat");
    QTest::addColumn<int>("counted");

    QTest::newRow("Backspace") << "edPass" << int(Qt::Key_Backspace) << Qt::KeyboardModifiers() << false << 1;
    QTest::newRow("Delete") << "edPass" << int(Qt::Key_Delete) << Qt::KeyboardModifiers() << false << 1;
    QTest::newRow("Shift+Delete") << "edPass" << int(Qt::Key_Delete) << Qt::KeyboardModifiers(Qt::ShiftModifier) << false << 1;
    QTest::newRow("Ctrl+Alt+Backspace")
        << "edPass" << int(Qt::Key_Backspace) << (Qt::ControlModifier | Qt::AltModifier) << false << 1;
    QTest::newRow("automatic repeat of Backspace") << "edPass" << int(Qt::Key_Backspace) << Qt::KeyboardModifiers() << true << 1;
    QTest::newRow("another key") << "edPass" << int(Qt::Key_A) << Qt::KeyboardModifiers() << false << 0;
    QTest::newRow("Backspace in the name field") << "edName" << int(Qt::Key_Backspace) << Qt::KeyboardModifiers() << false << 0;
    QTest::newRow("Delete in a figure field") << "edMouseMove" << int(Qt::Key_Delete) << Qt::KeyboardModifiers() << false << 0;
}

// Sends three presses and one release straight to the field, so a counted key must give 3, and 6
// or 4 would mean that releases or other events were counted too.
void CountersTest::keys() {
    QFETCH(QString, field);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, autoRepeat);
    QFETCH(int, counted);
    MainWindowFixture fixture(profileBytes("ann", ""));
    fixture.show();
    QWidget& edit = fixture.field(qPrintable(field));
    edit.setFocus();
    for (int press = 0; press < 3; ++press) {
        // Only the second and third presses can be marked as repeats, as with a key held down. The
        // event carries no text, so the row for another key types nothing.
        QKeyEvent down(QEvent::KeyPress, key, modifiers, QString(), autoRepeat && press > 0);
        QApplication::sendEvent(&edit, &down);
    }
    QKeyEvent up(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(&edit, &up);
    QCOMPARE(fixture.window().User.Keyboard, 3 * counted);
}

void CountersTest::keyCountShowsAtTheNextRefresh() {
    MainWindowFixture fixture(profileBytes("ann", ""));
    fixture.show();
    QLineEdit& pass = fixture.edit("edPass");
    pass.setFocus();
    QTest::keyClick(&pass, Qt::Key_Backspace);
    QTest::keyClick(&pass, Qt::Key_Delete);
    QCOMPARE(fixture.window().User.Keyboard, 2);
    // Counting a key changes the record but not the display. The field still shows 0 after two
    // keys, and Tab, by leaving the password field, brings up the 2.
    QCOMPARE(fixture.figure("edKeyboard").text(), QStringLiteral("0"));
    QTest::keyClick(&pass, Qt::Key_Tab);
    QCOMPARE(fixture.figure("edKeyboard").text(), QStringLiteral("2"));
}

void CountersTest::editStillEdits() {
    MainWindowFixture fixture(profileBytes("ann", ""));
    fixture.show();
    QLineEdit& pass = fixture.edit("edPass");
    pass.setFocus();
    // Counting must not swallow the keys: "abc" becomes "ab" by Backspace, then "b" by Delete at
    // the start. Letters, Home and End are not counted.
    QTest::keyClicks(&pass, QStringLiteral("abc"));
    QTest::keyClick(&pass, Qt::Key_Backspace);
    QTest::keyClick(&pass, Qt::Key_Home);
    QTest::keyClick(&pass, Qt::Key_Delete);
    QCOMPARE(pass.text(), QStringLiteral("b"));
    QTest::keyClick(&pass, Qt::Key_End);
    QTest::keyClick(&pass, Qt::Key_Delete); // deletes nothing, still counted
    QCOMPARE(fixture.window().User.Keyboard, 3);
}

// The field is refreshed when the focus passes to another control of the window. The picture and
// the labels do not cause it, nor do a menu or a dialog that opens over the window.
void CountersTest::leavingPassword_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("refreshes");
    QTest::newRow("Tab") << "tab" << true;
    QTest::newRow("Shift+Tab") << "backtab" << true;
    QTest::newRow("click on another edit") << "click edit" << true;
    QTest::newRow("press on a button") << "press button" << true;
    QTest::newRow("click on the picture") << "click picture" << false;
    QTest::newRow("click on a label") << "click label" << false;
    QTest::newRow("opening the menu") << "menu" << false;
    QTest::newRow("a dialog opening") << "dialog" << false;
}

void CountersTest::leavingPassword() {
    QFETCH(QString, how);
    QFETCH(bool, refreshes);
    MainWindowFixture fixture(storedProfile("stored"));
    fixture.show();
    QLineEdit& pass = fixture.edit("edPass");
    pass.setFocus();
    // Changes only what the field shows; the record still holds "stored", so the text afterwards
    // tells whether a refresh took place.
    pass.setText(QStringLiteral("typed"));
    if (how == QLatin1String("tab")) {
        QTest::keyClick(&pass, Qt::Key_Tab);
    } else if (how == QLatin1String("backtab")) {
        QTest::keyClick(&pass, Qt::Key_Backtab, Qt::ShiftModifier);
    } else if (how == QLatin1String("click edit")) {
        fixture.click(QPoint(150, 110));
    } else if (how == QLatin1String("press button")) {
        fixture.moveTo(QPoint(150, 285)); // Clear: its press alone moves the focus
        fixture.press(Qt::LeftButton);
        // Checked while the button is still held, which shows that the press alone causes the
        // refresh and not the click that would follow.
        QCOMPARE(pass.text(), refreshes ? QStringLiteral("stored") : QStringLiteral("typed"));
        fixture.moveTo(QPoint(290, 300));
        fixture.release(Qt::LeftButton); // released off the button: no click
    } else if (how == QLatin1String("click picture")) {
        fixture.click(QPoint(320, 200));
    } else if (how == QLatin1String("click label")) {
        fixture.click(QPoint(10, 33));
    } else if (how == QLatin1String("menu")) {
        QMenuBar& bar = *fixture.window().menuBar();
        bar.setActiveAction(bar.actions().first());
        // Waits until the menu is really open, as the check after it means nothing before then.
        QTRY_VERIFY(QApplication::activePopupWidget());
        QApplication::activePopupWidget()->close();
    } else if (how == QLatin1String("dialog")) {
        QDialog dialog(&fixture.window());
        // Queued before exec, so the dialog closes itself as soon as its event loop runs.
        QTimer::singleShot(0, &dialog, &QDialog::accept);
        dialog.exec();
    }
    QCOMPARE(pass.text(), refreshes ? QStringLiteral("stored") : QStringLiteral("typed"));
}

void CountersTest::saveButtonSavesTheStoredPassword() {
    MainWindowFixture fixture(storedProfile(""));
    fixture.show();
    QLineEdit& pass = fixture.edit("edPass");
    pass.setFocus();
    QTest::keyClicks(&pass, QStringLiteral("secret"));
    fixture.click(QPoint(420, 336)); // btnSave: the press leaves the field, which refreshes it
    // The refresh has put the stored empty password back before the click saves, so the file is
    // unchanged and the typed text is lost, with no message box shown.
    QCOMPARE(fixture.folder().profile(), storedProfile(""));
    QVERIFY(fixture.boxes().empty());
}

void CountersTest::menuSaveSavesTheTypedPassword() {
    MainWindowFixture fixture(storedProfile(""));
    fixture.show();
    QLineEdit& pass = fixture.edit("edPass");
    pass.setFocus();
    QTest::keyClicks(&pass, QStringLiteral("secret"));
    // Triggering the action directly moves no focus, so the field is not refreshed and the save
    // takes the typed text.
    fixture.window().findChild<QAction*>(QStringLiteral("miSave"))->trigger();
    const QList<QByteArray> lines = fixture.folder().profile().split('\n');
    // The password is on the profile's second line and is written as an Argon2id hash, not as
    // typed. value gives an empty array when the line is missing, so the test fails instead of
    // crashing.
    QVERIFY2(lines.value(1).startsWith("$argon2id$"), lines.value(1).constData());
    QCOMPARE(QApplication::focusWidget(), &pass);
}

void CountersTest::clearZeroesFiguresOnly() {
    const QByteArray profile = profileBytes("ann", "", {5, 6, 7, 8, 9, 10});
    MainWindowFixture fixture(profile);
    fixture.show();
    // Typed but never stored, so after Clear the field must show "ann" again along with the zeroed
    // figures.
    fixture.edit("edName").setText(QStringLiteral("typed"));
    QTest::mouseClick(&fixture.button("btnClear"), Qt::LeftButton);
    QCOMPARE(fixture.fieldTexts(),
             QStringList({"ann", "", "0", "0", "0", "0", "0", "0"}));
    QCOMPARE(fixture.window().User.Name, std::string("ann"));
    // Clear works on the record in memory only. The file keeps 5 to 10, which is why loading
    // brings those figures back.
    QCOMPARE(fixture.folder().profile(), profile);
    fixture.window().findChild<QAction*>(QStringLiteral("actLoad"))->trigger();
    QCOMPARE(fixture.fieldTexts(), QStringList({"ann", "", "5", "6", "7", "8", "9", "10"}));
}

// Runs the slots in a widget application; the generated file after it provides the meta-object of
// the test class declared in this source.
QTEST_MAIN(CountersTest)
#include "countersTest.moc"

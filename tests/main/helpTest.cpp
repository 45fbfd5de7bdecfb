// Help timing and advice visits.

#include "mainFixture.h"
#include "meanTime.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <limits>
#include <thread>

using namespace vantor;
using namespace vantor::testing;

namespace {

constexpr std::int32_t maxFigure = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t minFigure = std::numeric_limits<std::int32_t>::min();

void pressKey(QWidget& target, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    target.setFocus();
    QTest::keyClick(&target, key, modifiers);
}

// Qt's coarse timers round each wake-up to a preferred fraction of the monotonic clock's
// second, up to 5% early: started just after a whole second, such a timer ticks some 40 ms
// early every second. A viewing started there is the worst case for the help timer.
void waitUntilJustAfterAWholeSecond() {
    using namespace std::chrono;
    // Rounds up to the next whole second and adds 40 ms: at 12.3 s on the clock it sleeps until
    // 13.04 s.
    const auto now = steady_clock::now().time_since_epoch();
    std::this_thread::sleep_until(steady_clock::time_point(ceil<seconds>(now) + 40ms));
}

// topLevelWidgets() lists hidden windows too, so an empty result means that the dialogs were
// destroyed, not merely closed.
QStringList openDialogs() {
    QStringList names;
    for (const QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName().startsWith(QLatin1String("frm")) && widget->objectName() != QLatin1String("frmMain"))
            names << widget->objectName();
    return names;
}

} // namespace

// The first tests call nextMeanTime directly; the others go through a window. A viewing blocks the
// call that opens it until its dialog closes, so whatever should happen during it, closing
// included, has to be queued beforehand. Most of these tests drive a tick source from the fixture,
// and one uses the window's real timer.
class HelpTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void meanTime_data();
    void meanTime();
    void meanTimeOfAZeroDivisor_data();
    void meanTimeOfAZeroDivisor();

    void workedExample();
    void helpOpeners_data();
    void helpOpeners();
    void otherKeysOpenNothing();
    void timerRunsOnlyDuringTheViewing();
    void realTimerTicksOnWholeSecondsOnly();
    void viewingAfterClearTakesItsOwnTicks();
    void timerThatCannotStart();
    void divisionByZeroKeepsTheFigures();
    void adviceVisits_data();
    void adviceVisits();
};

// The expected value is (meanTime * help + ticks) / (help + 1), with product, sum and divisor
// wrapping at 32 bits and the quotient rounded to the nearest integer, halves to the even one. For
// 5, 1 and 2 that is 7 / 2 = 3.5, giving 4, while 2, 1 and 3 give 5 / 2 = 2.5 and so 2.
void HelpTest::meanTime_data() {
    QTest::addColumn<int>("meanTime");
    QTest::addColumn<int>("help");
    QTest::addColumn<int>("ticks");
    QTest::addColumn<int>("expected");
    QTest::newRow("first viewing") << 0 << 0 << 5 << 5;
    QTest::newRow("3.5 rounds to 4") << 5 << 1 << 2 << 4;
    QTest::newRow("2.67 rounds to 3") << 4 << 2 << 0 << 3;
    QTest::newRow("2.5 rounds to 2") << 2 << 1 << 3 << 2;
    QTest::newRow("-2.5 rounds to -2") << -3 << 1 << -2 << -2;
    QTest::newRow("-3.5 rounds to -4") << -4 << 1 << -3 << -4;
    QTest::newRow("1.5 rounds to 2") << 1 << 1 << 2 << 2;
    QTest::newRow("a third rounds down") << 0 << 2 << 1 << 0;
    QTest::newRow("product wraps around") << 65536 << 65536 << 0 << 0;        // 2^32 wraps to 0
    QTest::newRow("sum wraps around") << maxFigure << 1 << 2 << -1073741824; // (-2^31 + 1) / 2 = -1073741823.5
    QTest::newRow("help + 1 wraps to the lowest") << 1 << maxFigure << 0 << -1; // (2^31 - 1) / -2^31
    QTest::newRow("the one quotient that does not fit") << 1073741824 << -2 << 0 << minFigure; // -2^31 / -1
    QTest::newRow("large exact quotient") << maxFigure << 0 << maxFigure << maxFigure;
    QTest::newRow("half of an odd extreme") << 0 << 1 << maxFigure << 1073741824; // 1073741823.5
}

void HelpTest::meanTime() {
    QFETCH(int, meanTime);
    QFETCH(int, help);
    QFETCH(int, ticks);
    QFETCH(int, expected);
    QCOMPARE(nextMeanTime(meanTime, help, ticks), expected);
}

// The test passes -1 as help, so the divisor is 0 and the dividend is ticks - meanTime. With 4 and
// 3 it is -1, a division by zero; when it is 0 too, the operation is invalid and has a different
// message.
void HelpTest::meanTimeOfAZeroDivisor_data() {
    QTest::addColumn<int>("meanTime");
    QTest::addColumn<int>("ticks");
    QTest::addColumn<QString>("message");
    QTest::newRow("dividend not zero") << 4 << 3 << "Floating point division by zero";
    QTest::newRow("dividend zero too") << 3 << 3 << "Invalid floating point operation"; // 3 * -1 + 3
    QTest::newRow("no ticks, no mean") << 0 << 0 << "Invalid floating point operation";
}

void HelpTest::meanTimeOfAZeroDivisor() {
    QFETCH(int, meanTime);
    QFETCH(int, ticks);
    QFETCH(QString, message);
    try {
        nextMeanTime(meanTime, -1, ticks);
        // Reached only if the call returns normally; the catch below holds the real check.
        QFAIL("no error raised");
    } catch (const std::runtime_error& error) {
        QCOMPARE(QString::fromUtf8(error.what()), message);
    }
}

// The figures carry over from one viewing to the next: 5 / 1 = 5, then (5 * 1 + 2) / 2 = 3.5,
// shown as 4, then (4 * 2 + 0) / 3 = 2.67, shown as 3. The ticks start anew each time; had the
// first five been kept, the second mean would be 6.
void HelpTest::workedExample() {
    MainWindowFixture fixture(profileBytes("ann", ""));
    fixture.show();
    QLineEdit& name = fixture.edit("edName");
    for (const auto& [ticks, meanTime, help] : {std::tuple{5, "5", "1"}, {2, "4", "2"}, {0, "3", "3"}}) {
        fixture.closeNextDialogAfter(ticks);
        pressKey(name, Qt::Key_F1);
        QCOMPARE(fixture.figure("edMeanTime").text(), QString::fromLatin1(meanTime));
        QCOMPARE(fixture.figure("edHelp").text(), QString::fromLatin1(help));
    }
    QVERIFY(openDialogs().isEmpty()); // every dialog freed
}

void HelpTest::helpOpeners_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("F1 in the name field") << "edName" << 0;
    QTest::newRow("F1 in the password field") << "edPass" << 0;
    QTest::newRow("F1 in a read-only figure field") << "edMouseDown" << 0;
    QTest::newRow("Shift+F1") << "edMeanTime" << int(Qt::ShiftModifier);
    QTest::newRow("Ctrl+F1") << "edHelp" << int(Qt::ControlModifier);
    QTest::newRow("Help > About") << "miAbout" << 0;
}

// Each opener must do the same three things: count the viewing, work out the new mean and refresh
// the fields, which replaces both unsaved texts with the stored values.
void HelpTest::helpOpeners() {
    QFETCH(QString, from);
    QFETCH(int, modifiers);
    MainWindowFixture fixture(profileBytes("ann", "", {0, 0, 0, 0, 2, 6}));
    fixture.show();
    fixture.edit("edName").setText(QStringLiteral("unsaved"));
    fixture.edit("edPass").setText(QStringLiteral("unsaved"));
    fixture.closeNextDialogAfter(3);
    if (from == QLatin1String("miAbout"))
        fixture.window().findChild<QAction*>(from)->trigger();
    else
        pressKey(fixture.field(qPrintable(from)), Qt::Key_F1, Qt::KeyboardModifiers(modifiers));
    QCOMPARE(fixture.window().User.Help, 3);
    QCOMPARE(fixture.window().User.MeanTime, 5); // (6 * 2 + 3) / 3
    QCOMPARE(fixture.fieldTexts(), QStringList({"ann", "", "0", "0", "0", "0", "3", "5"}));
    QVERIFY(fixture.boxes().empty());
}

void HelpTest::otherKeysOpenNothing() {
    MainWindowFixture fixture(profileBytes("ann", ""));
    fixture.show();
    // The timer records whether a dialog opened and closes it, so an unexpected dialog fails the
    // test instead of blocking it.
    bool opened = false;
    QTimer::singleShot(0, &fixture.window(), [&] {
        opened = QApplication::activeModalWidget() != nullptr;
        if (opened)
            QApplication::activeModalWidget()->close();
    });
    pressKey(fixture.button("btnClear"), Qt::Key_F1); // no window-wide help key
    pressKey(fixture.edit("edName"), Qt::Key_F2);
    // With no dialog there is no event loop to fire the timer, so it has to be given a turn here
    // before the flag means anything.
    QTest::qWait(0);
    QVERIFY(!opened);
    QCOMPARE(fixture.window().User.Help, 0);
}

// The tick source must be idle before the viewing, running during it and stopped afterwards.
// HelpTicks keeps its value once the viewing is over, which lets the test read it.
void HelpTest::timerRunsOnlyDuringTheViewing() {
    MainWindowFixture fixture(profileBytes("ann", ""));
    fixture.show();
    bool activeDuring = false;
    QTimer::singleShot(0, &fixture.window(), [&] {
        activeDuring = fixture.ticks().isActive();
        fixture.ticks().tick(4);
        QApplication::activeModalWidget()->close();
    });
    QVERIFY(!fixture.ticks().isActive());
    pressKey(fixture.edit("edName"), Qt::Key_F1);
    QVERIFY(activeDuring);
    QVERIFY(!fixture.ticks().isActive());
    QCOMPARE(fixture.window().HelpTicks, 4);
    fixture.ticks().tick(); // a stopped timer adds nothing
    QCOMPARE(fixture.window().HelpTicks, 4);
}

void HelpTest::realTimerTicksOnWholeSecondsOnly() {
    // The window's own timer, not the test's: a viewing of 2.9 s counts 2 ticks, and no
    // tick comes before its second is over.
    ProfileFolder folder(profileBytes("ann", ""));
    std::vector<ui::MessageBoxRequest> boxes;
    // Collects message requests in the list. It's declared after the list it writes to, so it is
    // destroyed first.
    const ui::ScopedMessageBoxHook hook([&](const ui::MessageBoxRequest& request) { boxes.push_back(request); });
    TfrmMain window;
    waitUntilJustAfterAWholeSecond();
    // Set before the viewing starts, so each fires no later after the timer's start than
    // it says; overdue timers fire in the order they were due.
    std::vector<int> ticksSeen;
    // The probes fall just before the first and the second tick are due and must see 0 and 1. A
    // tick arriving 40 ms early would already show as 1 at 990 ms.
    for (int ms : {990, 1990})
        QTimer::singleShot(ms, Qt::PreciseTimer, &window, [&] { ticksSeen.push_back(window.HelpTicks); });
    // Closing at 2.9 s leaves the third second unfinished, so 2 ticks count and the first mean is
    // (0 * 0 + 2) / 1 = 2.
    QTimer::singleShot(2900, Qt::PreciseTimer, &window, [] { QApplication::activeModalWidget()->close(); });
    window.ShowHelp();
    QCOMPARE(ticksSeen, std::vector<int>({0, 1}));
    QCOMPARE(window.HelpTicks, 2);
    QCOMPARE(window.User.MeanTime, 2);
    QVERIFY(boxes.empty());
}

// Clear sets both the mean and the number of viewings to 0, so the next mean is that viewing's own
// 7 ticks. With the old 60 and 50 still in use it would be 3007 / 51, rounded to 59.
void HelpTest::viewingAfterClearTakesItsOwnTicks() {
    MainWindowFixture fixture(profileBytes("ann", "", {1, 2, 3, 4, 50, 60}));
    fixture.show();
    QTest::mouseClick(&fixture.button("btnClear"), Qt::LeftButton);
    fixture.closeNextDialogAfter(7);
    pressKey(fixture.edit("edName"), Qt::Key_F1);
    QCOMPARE(fixture.window().User.MeanTime, 7);
    QCOMPARE(fixture.window().User.Help, 1);
}

// When the timer can't start, a message box takes the place of the dialog, and the viewing is not
// counted: help stays 2 and the mean stays 6.
void HelpTest::timerThatCannotStart() {
    MainWindowFixture fixture(profileBytes("ann", "", {0, 0, 0, 0, 2, 6}));
    fixture.show();
    fixture.ticks().failToStart = true;
    bool opened = false;
    QTimer::singleShot(0, &fixture.window(), [&] {
        opened = QApplication::activeModalWidget() != nullptr;
        if (opened)
            QApplication::activeModalWidget()->close();
    });
    pressKey(fixture.edit("edName"), Qt::Key_F1);
    QTest::qWait(0);
    QVERIFY(!opened);
    QCOMPARE(fixture.boxes().size(), std::size_t(1));
    QCOMPARE(fixture.boxes().front().text, QStringLiteral("Not enough timers available."));
    QCOMPARE(fixture.window().User.Help, 2);
    QCOMPARE(fixture.window().User.MeanTime, 6);
}

// With help at -1 the divisor is 0 and the dividend 6 * -1 + 2 = -4. The error comes after the
// viewing, so the ticks are counted and the timer is stopped, but both figures keep their values
// and the refresh is skipped.
void HelpTest::divisionByZeroKeepsTheFigures() {
    MainWindowFixture fixture(profileBytes("ann", "", {0, 0, 0, 0, -1, 6}));
    fixture.show();
    fixture.edit("edName").setText(QStringLiteral("unsaved"));
    fixture.closeNextDialogAfter(2);
    pressKey(fixture.edit("edName"), Qt::Key_F1);
    QCOMPARE(fixture.boxes().size(), std::size_t(1));
    QCOMPARE(fixture.boxes().front().text, QStringLiteral("Floating point division by zero."));
    QCOMPARE(fixture.window().User.Help, -1);
    QCOMPARE(fixture.window().User.MeanTime, 6);
    QCOMPARE(fixture.window().HelpTicks, 2);
    QVERIFY(!fixture.ticks().isActive());
    QCOMPARE(fixture.edit("edName").text(), QStringLiteral("unsaved")); // not refreshed
    // The program goes on.
    QTest::mouseClick(&fixture.button("btnClear"), Qt::LeftButton);
    QCOMPARE(fixture.edit("edName").text(), QStringLiteral("ann"));
}

void HelpTest::adviceVisits_data() {
    QTest::addColumn<QString>("from");
    QTest::newRow("Advice button") << "btnAdvice";
    QTest::newRow("Other > Advice") << "Advice1";
}

void HelpTest::adviceVisits() {
    QFETCH(QString, from);
    MainWindowFixture fixture(profileBytes("ann", "", {0, 0, 0, 4, 2, 6}));
    fixture.show();
    fixture.edit("edName").setText(QStringLiteral("unsaved"));
    // Starts as true so that the check below also fails if the timer's function never ran.
    bool timerRan = true;
    QTimer::singleShot(0, &fixture.window(), [&] {
        timerRan = fixture.ticks().isActive();
        QApplication::activeModalWidget()->close();
    });
    if (from == QLatin1String("btnAdvice"))
        QTest::mouseClick(&fixture.button("btnAdvice"), Qt::LeftButton);
    else
        fixture.window().findChild<QAction*>(from)->trigger();
    QVERIFY(!timerRan);
    // An advice visit raises its own figure from 4 to 5 and refreshes the name, but leaves the
    // help count and the mean time as they were.
    QCOMPARE(fixture.fieldTexts(), QStringList({"ann", "", "0", "0", "0", "5", "2", "6"}));
    QVERIFY(openDialogs().isEmpty());
}

QTEST_MAIN(HelpTest)
#include "helpTest.moc"

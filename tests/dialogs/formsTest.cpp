// The info and advice dialogs as the user meets them: each is shown through its class
// operation, driven through its window like real input while modal, and must be gone
// when the operation returns.

#include "fAdvice.h"
#include "fInfo.h"

#include "forms/design.h"

#include <QAccessible>
#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <functional>

using namespace vantor;

namespace {

// Each dialog as designed: what it shows and the order Tab visits its controls in. Where
// the controls lie the end-to-end tests check on the screen.
struct Dialog {
    // A static class operation that shows the form modally and returns once it is closed, so code
    // that is to act on the form has to be queued beforehand.
    void (*show)() = nullptr;
    const char* name = "";
    const char* caption = "";
    // Compared with the form's size, minimum and maximum alike, which makes it a fixed size.
    QSize clientSize;
    // Object names of the form's direct children. Their order does not matter, because window()
    // sorts both lists before comparing.
    QStringList controls;
    // Here the order counts. The list must not be empty, since tabOrder() takes its front and
    // divides by its size.
    QStringList tabStops;
};

const Dialog info{&TfrmInfo::ShowInfo, "frmInfo", "Vantor Info", {501, 215},
                  {"Label13", "Label1", "Image1", "btOK"}, {"btOK"}};
const Dialog advice{&TfrmAdvice::ShowAdvice, "frmAdvice", "Vantor Advice", {355, 324},
                    {"Label13", "btOK", "Memo"}, {"btOK", "Memo"}};
const Dialog dialogs[] = {info, advice};

// Four lines spell out "This" letter by letter (T, Th, Thi, This) and thirteen more each add a
// word of the fourteen-word sentence: 4 + 13 = 17.
constexpr int memoLineCount = 17;

// The form's font, as the design names it.
QFont formFont() { return ui::designFont(QStringLiteral("MS Sans Serif"), 11); }

// How closing() ends a showing: a click on btOK, a key press, or a close of the window itself. The
// key and modifiers columns matter just for Key.
enum class Way { ClickOK, Key, CloseBox };

} // namespace

// The macro specialises a Qt template and so has to stand outside the unnamed namespace, which is
// closed here and opened again below. The types must be complete before the test tables store
// them.
Q_DECLARE_METATYPE(Dialog)
Q_DECLARE_METATYPE(Way)

namespace {

// One showing as the test saw it.
struct Showing {
    QPointer<QDialog> form; // null once the class operation has freed it
    // True when the form was already hidden after the step, so the close in runWhileShown was not
    // needed.
    bool closedByStep = false;
    QList<int> results; // each finished() of the showing
};

// Shows the dialog and runs step on it while it is modal; a step that leaves it open is
// followed by a close here, so a failing step cannot hang the test in the modal loop.
Showing runWhileShown(const Dialog& dialog, const std::function<void(QDialog&)>& step) {
    Showing showing;
    // dialog.show() blocks, so the work is queued first and runs from the modal loop. The locals
    // it captures by reference are still alive then, because this function has not returned.
    QTimer::singleShot(0, qApp, [&] {
        auto* form = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        QVERIFY2(form, "no dialog is up");
        showing.form = form;
        // Connected before the step runs, so a finished() caused by the step is recorded too. With
        // the form as context, the connection ends when the form is destroyed.
        QObject::connect(form, &QDialog::finished, form,
                         [&](int result) { showing.results << result; });
        // A failing QVERIFY or QCOMPARE in the step returns from the step alone, so the lines
        // below still run and close the form.
        step(*form);
        showing.closedByStep = !form->isVisible();
        if (!showing.closedByStep)
            form->close();
    });
    // Comes back after the form has closed; by then the queued lambda has filled in the result.
    dialog.show();
    return showing;
}

// Looks at direct children only, so widgets that Qt builds inside a control, such as a memo's
// viewport, are not found. Gives null when no child has both the name and the type.
template <class Control = QWidget> Control* control(const QDialog& form, const char* name) {
    return form.findChild<Control*>(QLatin1String(name), Qt::FindDirectChildrenOnly);
}

// The memo's text as one showing starts it.
QString initialMemoText() {
    QString text;
    runWhileShown(advice, [&](QDialog& form) {
        text = form.findChild<QPlainTextEdit*>(QStringLiteral("Memo"))->toPlainText();
    });
    return text;
}

// A press and its release, sent to the window as the keyboard would.
void hitKey(QDialog& form, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    // Sent to the window and not to a widget, so Qt's own routing picks the receiver from the
    // focus and the form can act on the key first.
    QTest::keyClick(form.windowHandle(), key, modifiers);
}

// Puts the focus on the named control, as a click on it would.
void focusOn(QDialog& form, const char* name) {
    // QApplication::focusWidget() follows the active window, so the focus cannot be checked before
    // the form is active. Activation arrives as an event, hence the waiting form of the check.
    QTRY_VERIFY(form.isActiveWindow());
    QWidget* target = control(form, name);
    QVERIFY(target);
    target->setFocus(Qt::MouseFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), target);
}

bool anyFormLeft() {
    // topLevelWidgets() lists hidden windows too, so a form that was closed but not freed is still
    // found.
    return std::ranges::any_of(QApplication::topLevelWidgets(),
                               [](QWidget* w) { return qobject_cast<TModalForm*>(w); });
}

} // namespace

class TestDialogs : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this by name after each test function and each data row, so a leaked form is
    // reported at the row that left it.
    void cleanup();

    void window_data();
    void window();
    void controls_data();
    void controls();
    void labelTextsFit_data();
    void labelTextsFit();
    void tabOrder_data();
    void tabOrder();

    void closing_data();
    void closing();

    void otherKeysReachTheFocusedControl_data();
    void otherKeysReachTheFocusedControl();
    void memoStartsFreshEachShowing();
    void memoLinesGrowWordByWord();
    void screenReadersNameThePictureAndTheMemo_data();
    void screenReadersNameThePictureAndTheMemo();
};

void TestDialogs::cleanup() {
    QVERIFY(!anyFormLeft());
}

static void addDialogRows() {
    QTest::addColumn<Dialog>("dialog");
    // The form's name becomes the row's name, which must differ between dialogs to tell failures
    // apart.
    for (const Dialog& dialog : dialogs)
        QTest::newRow(dialog.name) << dialog;
}

void TestDialogs::window_data() {
    addDialogRows();
}

void TestDialogs::window() {
    QFETCH(Dialog, dialog);
    runWhileShown(dialog, [&](QDialog& form) {
        QCOMPARE(form.objectName(), QLatin1String(dialog.name));
        QCOMPARE(form.windowTitle(), QString::fromUtf8(dialog.caption));
        QCOMPARE(form.windowModality(), Qt::ApplicationModal);

        QCOMPARE(form.size(), dialog.clientSize);
        QCOMPARE(form.minimumSize(), dialog.clientSize);
        QCOMPARE(form.maximumSize(), dialog.clientSize);
        // Integer halving in QRect::center() can shift either centre by a pixel when a size is
        // odd, as the info form's 501 x 215 is; hence the tolerance of one.
        const QPoint offCentre = form.geometry().center() - form.screen()->geometry().center();
        QVERIFY2(qAbs(offCentre.x()) <= 1 && qAbs(offCentre.y()) <= 1,
                 qPrintable(
                     QStringLiteral("off centre by %1, %2").arg(offCentre.x()).arg(offCentre.y())));

        const Qt::WindowFlags flags = form.windowFlags();
        // testFlags() holds when the whole set is present, so one missing hint fails the check.
        QVERIFY(flags.testFlags(Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                                Qt::WindowCloseButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));

        // No control reaches the bottom right corner of either form.
        const QImage shot = form.grab().toImage();
        QCOMPARE(shot.pixelColor(shot.width() - 1, shot.height() - 1),
                 QColor(TModalForm::background));
        QCOMPARE(form.font(), formFont());
        QCOMPARE(form.font().pixelSize(), 11);

        QStringList names = dialog.controls;
        QStringList children;
        // Comparing the full sorted lists catches an extra or unnamed child as well as a missing
        // one.
        for (const QWidget* child : form.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            children << child->objectName();
        names.sort();
        children.sort();
        QCOMPARE(children, names);
    });
}

void TestDialogs::controls_data() {
    QTest::addColumn<Dialog>("dialog");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QFont>("font");
    QTest::addColumn<QColor>("colour"); // a label's text
    QTest::addColumn<QString>("text");  // a label's or button's; null: not checked here
    const QFont projectFont = ui::designFont(QStringLiteral("Garamond"), 16, true);
    const QString projectLine = QStringLiteral("This project is a try to make an example of user modelling. ");
    // The defaults mark what a row leaves open: an invalid colour for a control whose text colour
    // is not looked at, and a null text for one whose text is not compared.
    const auto add = [](const Dialog& dialog, const char* name, const char* className, const QFont& font,
                        QColor colour = {}, const QString& text = {}) {
        QTest::addRow("%s/%s", dialog.name, name)
            << dialog << QString::fromLatin1(name) << QString::fromLatin1(className) << font << colour << text;
    };
    add(info, "Label13", "QLabel", projectFont, Qt::yellow, projectLine);
    // The credit line gets the version and profile folder once made (creditLineTest).
    add(info, "Label1", "QLabel", ui::designFont(QStringLiteral("Garamond"), 13, true), Qt::white);
    // The picture is a QLabel as well. controls() tells it from the text labels by its pixmap, so
    // it needs no colour or text here.
    add(info, "Image1", "QLabel", formFont());
    add(info, "btOK", "QPushButton", formFont(), {}, QStringLiteral("OK"));
    add(advice, "Label13", "QLabel", projectFont, Qt::yellow, projectLine);
    add(advice, "btOK", "QPushButton", formFont(), {}, QStringLiteral("OK"));
    add(advice, "Memo", "QPlainTextEdit", formFont());
}

void TestDialogs::controls() {
    QFETCH(Dialog, dialog);
    QFETCH(QString, name);
    QFETCH(QString, className);
    QFETCH(QFont, font);
    QFETCH(QColor, colour);
    QFETCH(QString, text);
    runWhileShown(dialog, [&](QDialog& form) {
        QWidget* widget = control(form, qPrintable(name));
        QVERIFY(widget);
        // className() gives the most derived class with its own meta-object, so a subclass
        // declaring Q_OBJECT would not pass as the plain Qt class.
        QCOMPARE(QString::fromLatin1(widget->metaObject()->className()), className);
        QVERIFY(widget->isVisible());
        QVERIFY(!widget->geometry().isEmpty());

        QCOMPARE(widget->font(), font);
        // The design's Greek character set: the font actually used must have the letters.
        const QString family = QFontInfo(widget->font()).family();
        QVERIFY2(QFontDatabase::writingSystems(family).contains(QFontDatabase::Greek),
                 qPrintable(family));

        // The label's branch splits on the pixmap: without one it is a text label, with one it is
        // the picture.
        if (auto* label = qobject_cast<QLabel*>(widget); label && label->pixmap().isNull()) {
            // isNull() and not isEmpty(): an empty text given in a row would still be compared,
            // while a null one skips the check.
            if (!text.isNull())
                QCOMPARE(label->text(), text);
            QCOMPARE(label->palette().color(QPalette::WindowText), colour);
            QVERIFY(label->wordWrap());
            QCOMPARE(label->alignment(), Qt::AlignLeft | Qt::AlignTop);
            QVERIFY(!label->autoFillBackground());
        } else if (label) {
            // The bitmap is read again from the resources to pin its size and palette. The label
            // keeps the pixmap at that full size and scales it when painting.
            const QImage image(QStringLiteral(":/vantor/puzzle.bmp"));
            QCOMPARE(image.size(), QSize(300, 300));
            QCOMPARE(image.format(), QImage::Format_Indexed8);
            QCOMPARE(image.colorCount(), 256);
            QCOMPARE(label->pixmap().size(), image.size());
            QVERIFY(label->hasScaledContents());
        } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
            QCOMPARE(button->text(), text);
        } else if (auto* memo = qobject_cast<QPlainTextEdit*>(widget)) {
            // A block is one line of the text as stored, however many rows it wraps to on the
            // screen.
            QCOMPARE(memo->document()->blockCount(), memoLineCount);
            QVERIFY(!memo->isReadOnly());
            QCOMPARE(memo->lineWrapMode(), QPlainTextEdit::WidgetWidth);
            QVERIFY(memo->document()->lastBlock().lineCount() > 1); // the longest line wraps
            // Even with the wrapped last line, the whole text has to fit the memo without
            // scrolling.
            QVERIFY(!memo->verticalScrollBar()->isVisible());
            QVERIFY(!memo->horizontalScrollBar()->isVisible());
        }
    });
}

void TestDialogs::labelTextsFit_data() {
    addDialogRows();
}

// The installed fonts stand in for the design's: the texts must still fit their labels.
void TestDialogs::labelTextsFit() {
    QFETCH(Dialog, dialog);
    runWhileShown(dialog, [&](QDialog& form) {
        for (const QLabel* label : form.findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
            // The picture's label has no text to measure.
            if (label->text().isEmpty())
                continue;
            const QRect room = label->contentsRect();
            // With word wrap a long text grows downwards within the room's width; a single word
            // wider than the room still sticks out sideways. contains() catches both.
            const QRect used = QFontMetrics(label->font())
                                   .boundingRect(room, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, label->text());
            QVERIFY2(room.contains(used), qPrintable(QStringLiteral("%1: text needs %2 x %3")
                                                         .arg(label->objectName())
                                                         .arg(used.width())
                                                         .arg(used.height())));
        }
    });
}

void TestDialogs::tabOrder_data() {
    addDialogRows();
}

// The focus starts on the first tab stop and Tab walks them in order, round to the first.
void TestDialogs::tabOrder() {
    QFETCH(Dialog, dialog);
    const QStringList& stops = dialog.tabStops;
    runWhileShown(dialog, [&](QDialog& form) {
        // The focus arrives once the window is active, so the first check waits; after that each
        // Tab is handled at once.
        QTRY_COMPARE(QApplication::focusWidget(), control(form, qPrintable(stops.front())));
        // Goes one step past the last stop to prove the wrap. For the advice form, i = 1 expects
        // stops[1], Memo, and i = 2 expects stops[2 % 2], btOK. With a single stop, 1 % 1 = 0
        // expects btOK to keep the focus. The walk also shows that Tab leaves the memo instead of
        // typing into it.
        for (qsizetype i = 1; i <= stops.size(); ++i) {
            hitKey(form, Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), control(form, qPrintable(stops[i % stops.size()])));
        }
    });
}

void TestDialogs::closing_data() {
    QTest::addColumn<Dialog>("dialog");
    // Name of the control that has the focus before the closing action; bytes, because focusOn()
    // takes a C string.
    QTest::addColumn<QByteArray>("focus");
    QTest::addColumn<Way>("way");
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");

    for (const Dialog& dialog : dialogs) {
        const auto add = [&](const char* what, Way way, int key = 0,
                             Qt::KeyboardModifiers modifiers = {}) {
            QTest::addRow("%s: %s", dialog.name, what)
                << dialog << QByteArray("btOK") << way << key << modifiers;
        };
        add("OK clicked", Way::ClickOK);
        add("Enter", Way::Key, Qt::Key_Return);
        // Qt reports the keypad's Enter as a key of its own with the keypad modifier, so it needs
        // a row apart from Return.
        add("keypad Enter", Way::Key, Qt::Key_Enter, Qt::KeypadModifier);
        add("Escape", Way::Key, Qt::Key_Escape);
        add("Ctrl+Escape", Way::Key, Qt::Key_Escape, Qt::ControlModifier);
        add("Space presses OK", Way::Key, Qt::Key_Space);
        add("close box", Way::CloseBox);
    }
    // The same keys with the focus in the memo, a control that would by itself take Enter as a new
    // line. The form has to close all the same.
    const auto inMemo = [](const char* what, Way way, int key = 0,
                           Qt::KeyboardModifiers modifiers = {}) {
        QTest::addRow("frmAdvice: %s in Memo", what)
            << advice << QByteArray("Memo") << way << key << modifiers;
    };
    inMemo("Enter", Way::Key, Qt::Key_Return);
    inMemo("Shift+Enter", Way::Key, Qt::Key_Return, Qt::ShiftModifier);
    inMemo("Escape", Way::Key, Qt::Key_Escape);
    inMemo("close box", Way::CloseBox);
}

// Every way of closing ends the showing alike, and the class operation frees the dialog.
void TestDialogs::closing() {
    QFETCH(Dialog, dialog);
    QFETCH(QByteArray, focus);
    QFETCH(Way, way);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);

    const Showing showing = runWhileShown(dialog, [&](QDialog& form) {
        // Has to come first: which control has the focus decides where a key goes, and Space, for
        // one, presses the focused button.
        focusOn(form, focus.constData());
        switch (way) {
        case Way::ClickOK:
            // The click takes window coordinates. btOK is a direct child of the form, so its
            // geometry is already in them.
            QTest::mouseClick(form.windowHandle(), Qt::LeftButton, {},
                              control(form, "btOK")->geometry().center());
            break;
        case Way::Key:
            hitKey(form, Qt::Key(key), modifiers);
            break;
        case Way::CloseBox:
            form.windowHandle()->close(); // what the window system sends
            break;
        }
    });
    // Proves that the action itself closed the form and not the fallback in runWhileShown.
    QVERIFY(showing.closedByStep);
    // OK gives Rejected like the other ways, and a single entry shows that finished() was emitted
    // once.
    QCOMPARE(showing.results, QList<int>{QDialog::Rejected});
    // The pointer clears itself when the form is destroyed, so null here means it was freed before
    // the class operation returned.
    QVERIFY(showing.form.isNull());
    QVERIFY(!anyFormLeft());
}

void TestDialogs::otherKeysReachTheFocusedControl_data() {
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("firstLine");

    // The caret starts ahead of the first line, which is a lone T, so typing a and b gives abT.
    // The keys carry no Shift and come out in lower case.
    QTest::newRow("letters") << QList<int>{Qt::Key_A, Qt::Key_B} << Qt::KeyboardModifiers()
                             << QStringLiteral("abT");
    // Backspace takes back the a just typed and leaves the T.
    QTest::newRow("Backspace") << QList<int>{Qt::Key_A, Qt::Key_Backspace}
                               << Qt::KeyboardModifiers() << QStringLiteral("T");
    // Delete removes the T and leaves an empty first line, which still counts as a block.
    QTest::newRow("Delete") << QList<int>{Qt::Key_Delete} << Qt::KeyboardModifiers() << QString();
    QTest::newRow("F1") << QList<int>{Qt::Key_F1} << Qt::KeyboardModifiers() << QStringLiteral("T");
}

void TestDialogs::otherKeysReachTheFocusedControl() {
    QFETCH(QList<int>, keys);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, firstLine);

    runWhileShown(advice, [&](QDialog& form) {
        focusOn(form, "Memo");
        for (int key : keys)
            hitKey(form, Qt::Key(key), modifiers);
        QVERIFY(form.isVisible());
        const auto* memo = control<QPlainTextEdit>(form, "Memo");
        QCOMPARE(memo->document()->firstBlock().text(), firstLine);
        // An unchanged count shows that no key split a line or joined two.
        QCOMPARE(memo->document()->blockCount(), memoLineCount);
    });
}

void TestDialogs::memoStartsFreshEachShowing() {
    // Taken from a showing of its own, so it is the text before any edit.
    const QString initial = initialMemoText();
    runWhileShown(advice, [&](QDialog& form) {
        focusOn(form, "Memo");
        // The first line goes from T to xyT and then, with the T deleted, to xy.
        for (Qt::Key key : {Qt::Key_X, Qt::Key_Y, Qt::Key_Delete})
            hitKey(form, key);
        QVERIFY(control<QPlainTextEdit>(form, "Memo")->toPlainText() != initial);
        // Closes the form from within the step, so the next showing has to build its memo again.
        hitKey(form, Qt::Key_Escape);
    });
    runWhileShown(advice, [&](QDialog& form) {
        QCOMPARE(control<QPlainTextEdit>(form, "Memo")->toPlainText(), initial);
    });
}

// The advice text's own rule: after four lines that grow by a letter, each line adds a
// word, ending in the whole sentence.
void TestDialogs::memoLinesGrowWordByWord() {
    // toPlainText() puts a newline between blocks, so the number of parts equals the number of
    // blocks.
    const QStringList lines = initialMemoText().split(u'\n');
    QCOMPARE(lines.size(), memoLineCount);
    QCOMPARE(lines.front(), QStringLiteral("T"));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString &before = lines[i - 1], &line = lines[i];
        QVERIFY2(line.startsWith(before), qPrintable(line));
        const QString added = line.sliced(before.size());
        // Indexes 1 to 3 give Th, Thi and This, one letter more each time.
        if (i < 4) {
            QCOMPARE(added.size(), 1);
        } else {
            // From index 4 on, the added part is one space and one word: "This" to "This is" adds
            // " is". A second space would mean two words or a trailing blank.
            QVERIFY2(added.startsWith(u' ') && added.size() > 1 && !added.sliced(1).contains(u' '),
                     qPrintable(line));
        }
    }
    QCOMPARE(lines.back(), QStringLiteral("This is a form to tell you advice about your steps in the program"));
}

void TestDialogs::screenReadersNameThePictureAndTheMemo_data() {
    QTest::addColumn<Dialog>("dialog");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    // A fragment the description must contain, so the rest of its wording may change.
    QTest::addColumn<QString>("says");
    QTest::newRow("info picture") << info << "Image1" << "Puzzle picture" << "jigsaw-puzzle pieces";
    QTest::newRow("advice memo") << advice << "Memo" << "Advice text" << "edits are not kept";
}

void TestDialogs::screenReadersNameThePictureAndTheMemo() {
    QFETCH(Dialog, dialog);
    QFETCH(QString, control);
    QFETCH(QString, name);
    QFETCH(QString, says);
    runWhileShown(dialog, [&](QDialog& form) {
        // The fetched string named control hides the function, so the call needs the leading
        // colons.
        QWidget* widget = ::control(form, qPrintable(control));
        QVERIFY(widget);
        QCOMPARE(widget->objectName(), control);
        // Qt caches this interface and owns it; the test must not delete it.
        QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(widget);
        QCOMPARE(spoken->text(QAccessible::Name), name);
        QVERIFY2(spoken->text(QAccessible::Description).contains(says),
                 qPrintable(spoken->text(QAccessible::Description)));
    });
}

QTEST_MAIN(TestDialogs)
#include "formsTest.moc"

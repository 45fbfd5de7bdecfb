// The main window against its design, and showing, saving and loading the record.

#include "mainFixture.h"
#include "passwordHash.h"

#include "desktop/errors.h"
#include "fields/longTextEdit.h"
#include "forms/design.h"
#include "windowless/jpeg.h"
#include "windowless/windowless.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <sodium.h>

#include <limits>
#include <sys/resource.h>

using namespace vantor;
using namespace vantor::testing;

namespace {


// Converts a rectangle written in the design's own pixels to the scale the given window uses, so
// the tests can state the designed numbers and still hold on a screen with another scale.
QRect scaled(const TfrmMain& window, const QRect& designed) {
    return ui::DesignScale::forWidget(window)(designed);
}

// Runs an action by object name, without opening its menu or showing the window. A failed QVERIFY2
// leaves this helper only: a missing action is recorded as a failure and not dereferenced, but the
// calling test goes on.
void trigger(TfrmMain& window, const char* name) {
    QAction* action = window.findChild<QAction*>(QString::fromLatin1(name));
    QVERIFY2(action, name);
    action->trigger();
}

// Splits at the line feed alone, so each line keeps its carriage return and an empty entry follows
// the last CR LF. Callers must compare with the "\r" or chop it off.
QList<QByteArray> lines(const QByteArray& profile) { return profile.split('\n'); }

// Checks a password against a saved hash line. The line's carriage return has to go first, since
// the verifier parses the string up to its terminating zero; it answers 0 for a match.
bool verifies(const QByteArray& hashLine, const char* password) {
    const std::string hash = hashLine.trimmed().toStdString();
    return crypto_pwhash_str_verify(hash.c_str(), password, std::strlen(password)) == 0;
}

// What each component is, by name: the window finds them so, and so do screen readers and
// the handlers. Where they lie and in which order Tab visits them the end-to-end tests
// check on the screen.
enum class Expected { Label, Picture, Shape, Button, TextField, Figure };

} // namespace

// Lets Expected travel through the QVariant behind addColumn and QFETCH. The macro specialises a
// Qt template and so must stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Expected)

class MainWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs a _data slot with its test by name: it runs first, and the test then runs once
    // for each row. Renaming one without the other parts them.
    void components_data();
    void components();
    void tabOrder();
    void windowSettings();
    void menus();
    void actionsAreShared();
    void everyControlHasAnAccessibleName();

    void startupShowsTheProfile();
    void startupFailure_data();
    void startupFailure();

    void saveAndLoadThroughButtonAndMenu();
    void refreshReplacesUnsavedText();
    void saveRightAfterStartWritesTheLoadedRecord();
    void exitSavesNothing();
    void failedLoadShowsTheErrorAndGoesOn();
    void failedSaveShowsTheErrorAndGoesOn();

    void passwordStorage_data();
    void passwordStorage();
    void failedHashChangesNothing();
    void bytesSurviveTheDisplay();
    void legacyNameKeepsItsEncoding_data();
    void legacyNameKeepsItsEncoding();
    void longNameSavedWhole();
    void lineBreaksAreRefused_data();
    void lineBreaksAreRefused();
};

// One row for each of the 24 controls on the client area: eight labels, a picture, two shapes,
// five buttons and eight fields. A control added to the form needs a row here, and the child count
// in everyControlHasAnAccessibleName must change with it.
void MainWindowTest::components_data() {
    QTest::addColumn<Expected>("kind");
    QTest::addColumn<QString>("text"); // a label's or button's caption, a shape's pen
    QTest::addColumn<bool>("masked");
    // The row's tag is also the control's object name: components() looks the control up by the
    // tag, so it must be spelt exactly as in the window.
    const auto add = [](const char* name, Expected kind, const char* text = "", bool masked = false) {
        QTest::newRow(name) << kind << QString::fromUtf8(text) << masked;
    };
    add("Label1", Expected::Label, "Name");
    add("Label2", Expected::Label, "Password");
    add("Label3", Expected::Label, "Mouse Move");
    add("Label4", Expected::Label, "BackSpace and Delete");
    add("Label5", Expected::Label, "Advise Form Visited");
    add("Label6", Expected::Label, "Used Help");
    add("Label7", Expected::Label, "Mean Time Using Help");
    add("Label8", Expected::Label, "Mouse Down");
    add("Image", Expected::Picture);
    add("Shape", Expected::Shape, "black");
    add("SmallShape", Expected::Shape, "navy");
    add("btnSave", Expected::Button, "Save");
    add("btnLoad", Expected::Button, "Load");
    add("btnExit", Expected::Button, "Exit");
    add("btnAdvice", Expected::Button, "Advice");
    add("btnClear", Expected::Button, "Clear");
    add("edName", Expected::TextField);
    add("edPass", Expected::TextField, "", true);
    // The figures leave the text column empty, because components() compares it only for labels,
    // buttons and shapes.
    for (const char* figure : {"edMouseMove", "edMouseDown", "edKeyboard", "edAdvise", "edHelp", "edMeanTime"})
        add(figure, Expected::Figure);
}

// Builds a fresh window for each row and looks the control up in the way its kind is kept: real
// widgets as children of the client area, windowless ones through control(). Each case leaves the
// rectangle it found in rect for the shared check after the switch.
void MainWindowTest::components() {
    QFETCH(Expected, kind);
    QFETCH(QString, text);
    QFETCH(bool, masked);
    MainWindowFixture fixture;
    fixture.show();
    TfrmMain& window = fixture.window();
    const QString name = QString::fromLatin1(QTest::currentDataTag());
    // The cast is unchecked: it relies on the main window using a ClientArea as its central
    // widget.
    auto* client = static_cast<ui::ClientArea*>(window.centralWidget());
    QRect rect;
    switch (kind) {
    case Expected::TextField: {
        // Only direct children count, so a field moved into a nested container is not found, even
        // under the right name. This also keeps its geometry in client-area coordinates, as the
        // final check needs.
        auto* edit = client->findChild<QLineEdit*>(name, Qt::FindDirectChildrenOnly);
        QVERIFY(edit);
        rect = edit->geometry();
        QVERIFY(!edit->isReadOnly());
        QCOMPARE(edit->echoMode(), masked ? QLineEdit::Password : QLineEdit::Normal);
        // A plain QLineEdit stops at 32767 characters, which would cut the long names that
        // longNameSavedWhole() uses.
        QCOMPARE(edit->maxLength(), std::numeric_limits<int>::max());
        QVERIFY(edit->focusPolicy() & Qt::TabFocus);
        break;
    }
    case Expected::Figure: {
        auto* figure = client->findChild<ui::FigureField*>(name, Qt::FindDirectChildrenOnly);
        QVERIFY(figure);
        rect = figure->geometry();
        // Read through the property system, as assistive tools can do. A missing property gives an
        // invalid variant, which converts to false, so it fails here as well.
        QVERIFY(figure->property("readOnly").toBool());
        QVERIFY(figure->focusPolicy() & Qt::TabFocus);
        break;
    }
    case Expected::Button: {
        auto* button = client->findChild<QPushButton*>(name, Qt::FindDirectChildrenOnly);
        QVERIFY(button);
        rect = button->geometry();
        QCOMPARE(button->text(), text);
        // Outside a dialog a push button has autoDefault off by default; with it on, Enter presses
        // the focused button as Space does.
        QVERIFY(button->autoDefault());
        break;
    }
    case Expected::Label: {
        const ui::WindowlessControl* label = client->control(name);
        QVERIFY(label);
        rect = label->rect;
        // std::get also checks the kind: a control of this name with another look throws instead
        // of being compared.
        QCOMPARE(std::get<ui::LabelLook>(label->look).caption, text);
        // Labels size themselves to their caption.
        QCOMPARE(label->rect.size(), QFontMetrics(window.font()).size(0, text));
        break;
    }
    case Expected::Picture: {
        const ui::WindowlessControl* picture = client->control(name);
        QVERIFY(picture);
        rect = picture->rect;
        // A null image means the bytes could not be decoded, so this proves the embedded picture
        // usable and not merely present.
        QVERIFY(!ui::decodeJpeg(std::get<ui::PictureLook>(picture->look).jpeg).isNull());
        break;
    }
    case Expected::Shape: {
        const ui::WindowlessControl* shape = client->control(name);
        QVERIFY(shape);
        rect = shape->rect;
        // The expected text is a colour name here, which QColor parses: "navy" must equal the pen
        // that the shape really holds.
        QCOMPARE(std::get<ui::EllipseLook>(shape->look).pen, QColor(text));
        break;
    }
    }
    // Every control is fully visible at the designed size.
    QVERIFY(!rect.isEmpty());
    // contains() asks for the whole rectangle, so a control that sticks out by one pixel fails.
    QVERIFY(client->rect().contains(rect));
}

// The focus starts in edName and Tab walks the fields and buttons in this order.
void MainWindowTest::tabOrder() {
    // The window has to be shown and active first, or no widget would hold the focus that the test
    // starts from.
    MainWindowFixture fixture;
    fixture.show();
    const QStringList order{"edName",     "edPass",      "btnSave",    "btnLoad", "btnExit",
                            "edMouseMove", "edKeyboard", "edAdvise",   "edHelp",  "edMeanTime",
                            "btnClear",   "edMouseDown", "btnAdvice"};
    QWidget* widget = &fixture.edit("edName");
    QCOMPARE(QApplication::focusWidget(), widget);
    // Each name is checked before stepping on, so an extra, missing or swapped tab stop fails at
    // the first place where the order differs.
    for (const QString& name : order) {
        QCOMPARE(widget->objectName(), name);
        // The focus chain is a ring of all the window's widgets, including those Tab skips, such
        // as the client area. The inner loop passes over these until it reaches the next real tab
        // stop.
        do
            widget = widget->nextInFocusChain();
        while (!(widget->focusPolicy() & Qt::TabFocus));
    }
    // After thirteen steps the walk must be back at edName. Another tab stop after btnAdvice would
    // show up here.
    QCOMPARE(widget->objectName(), order.front());
    // Windowless controls and the client area take no focus.
    QCOMPARE(fixture.window().centralWidget()->focusPolicy(), Qt::NoFocus);
}

void MainWindowTest::windowSettings() {
    MainWindowFixture fixture;
    TfrmMain& window = fixture.window();
    QCOMPARE(window.objectName(), QStringLiteral("frmMain"));
    QCOMPARE(window.windowTitle(), QStringLiteral("This is a Test Project for Simple User Modelling"));
    const QRect outer = scaled(window, QRect(194, 107, 653, 405));
    // Position and size are compared before show(), since the window manager may place or size a
    // shown window differently.
    QCOMPARE(window.pos(), outer.topLeft());
    QCOMPARE(window.size(), outer.size());
    QCOMPARE(window.font().pixelSize(), ui::DesignScale::forWidget(window)(11));
    QVERIFY(window.windowFlags() & Qt::WindowMaximizeButtonHint);
    fixture.show();
    QCOMPARE(QApplication::focusWidget(), &fixture.edit("edName"));
    // Controls keep their place when the window is resized.
    const QRect before = fixture.button("btnExit").geometry();
    // Far smaller than the designed 653 by 405, so a layout that followed the window's size would
    // have to move or shrink btnExit.
    window.resize(300, 200);
    QCOMPARE(fixture.button("btnExit").geometry(), before);
}

// The menu bar as designed, left to right: each entry's name and caption, and its items'
// names and captions (an item linked to an action shows the action's). None has a
// shortcut or an access letter.
void MainWindowTest::menus() {
    struct Item {
        const char* name;
        const char* caption;
    };
    struct Entry {
        const char* name;
        const char* caption;
        QList<Item> items; // none: a command of its own
    };
    const QList<Entry> designed{
        {"miFile", "File", {{"miSave", "Save"}, {"miLoad", "Load"}, {"miExit", "Exit"}}},
        {"miGeneral", "General", {}},
        {"miOther", "Other", {{"Advice1", "Advice"}}},
        {"miHelp", "Help", {{"miAbout", "About"}}},
    };
    MainWindowFixture fixture;
    QMenuBar* bar = fixture.window().menuBar();
    QCOMPARE(bar->objectName(), QStringLiteral("MainMenu1"));
    const QList<QAction*> entries = bar->actions();
    // QCOMPARE leaves the test on a mismatch, so equal sizes here keep both lists in range in the
    // loop below.
    QCOMPARE(entries.size(), designed.size());
    for (qsizetype i = 0; i < designed.size(); ++i) {
        const Entry& design = designed[i];
        QAction* entry = entries[i];
        QCOMPARE(entry->text(), QString::fromUtf8(design.caption));
        QVERIFY(entry->shortcut().isEmpty());
        // An entry without designed items must be a plain command: it has no menu, and its name
        // sits on the action itself. For an entry with items the name sits on its QMenu instead.
        if (design.items.empty()) {
            QVERIFY(!entry->menu());
            QCOMPARE(entry->objectName(), QString::fromUtf8(design.name));
            continue;
        }
        QCOMPARE(entry->menu()->objectName(), QString::fromUtf8(design.name));
        const QList<QAction*> items = entry->menu()->actions();
        QCOMPARE(items.size(), design.items.size());
        for (qsizetype j = 0; j < items.size(); ++j) {
            QCOMPARE(items[j]->objectName(), QString::fromUtf8(design.items[j].name));
            QCOMPARE(items[j]->text(), QString::fromUtf8(design.items[j].caption));
            // Qt marks an access letter with an ampersand in the text, so a caption without one
            // has none.
            QVERIFY(!items[j]->text().contains(QLatin1Char('&')));
            QVERIFY(items[j]->shortcut().isEmpty());
        }
    }
}

// Button and menu item must both run the one shared action, so that a change to the action reaches
// both ways in.
void MainWindowTest::actionsAreShared() {
    MainWindowFixture fixture;
    TfrmMain& window = fixture.window();
    for (const auto& [button, item, action] : {std::tuple{"btnSave", "miSave", "actSave"},
                                               {"btnLoad", "miLoad", "actLoad"}}) {
        // The spy listens to the shared action and not to the button or the item: one click and
        // one menu command give a count of 2 only if both pass through it.
        QSignalSpy runs(window.findChild<QAction*>(QString::fromLatin1(action)), &QAction::triggered);
        QTest::mouseClick(&fixture.button(button), Qt::LeftButton);
        trigger(window, item);
        QCOMPARE(runs.count(), 2);
    }
    // The saves and loads behind these clicks really run, in the fixture's folder, and none of
    // them may end in an error box.
    QVERIFY(fixture.boxes().empty());
}

void MainWindowTest::everyControlHasAnAccessibleName() {
    MainWindowFixture fixture;
    fixture.show();
    QAccessibleInterface* client = QAccessible::queryAccessibleInterface(fixture.window().centralWidget());
    QVERIFY(client);
    QStringList names;
    // Goes through the children as a screen reader would. child() and indexOfChild() must agree,
    // or a reader would lose its place when it goes from a control back to its parent.
    for (int i = 0; i < client->childCount(); ++i) {
        QAccessibleInterface* child = client->child(i);
        QVERIFY(child);
        QCOMPARE(client->indexOfChild(child), i);
        const QString name = child->text(QAccessible::Name);
        QVERIFY2(!name.isEmpty(), qPrintable(QString::number(i)));
        names << name;
    }
    QCOMPARE(client->childCount(), 24); // eight labels, the picture, two shapes, eight fields, five buttons
    // At least one match is asked for and not exactly one, since a label and the field beside it
    // can carry the same name.
    for (const char* expected : {"Name", "Password", "Mean Time Using Help", "Eye picture", "Large ellipse", "Small circle", "Save", "Clear"})
        QVERIFY2(names.count(QString::fromUtf8(expected)) >= 1, expected);
    // A figure has no caption of its own, so it must give its label's text as its name.
    QCOMPARE(fixture.figure("edMouseDown").accessibleName(), QStringLiteral("Mouse Down"));
    // The pointer finds the windowless control on top, as the mouse does.
    const QPoint smallShape = fixture.window().centralWidget()->mapToGlobal(QPoint(420, 60));
    QAccessibleInterface* hit = client->childAt(smallShape.x(), smallShape.y());
    QVERIFY(hit);
    QCOMPARE(hit->text(QAccessible::Name), QStringLiteral("Small circle"));
    QCOMPARE(hit->role(), QAccessible::Graphic);
}

// The negative last figure shows that the sign survives on its way from the file to the field.
void MainWindowTest::startupShowsTheProfile() {
    MainWindowFixture fixture(profileBytes("ann", "", {12, 3, 0, 1, 2, -7}));
    QCOMPARE(fixture.fieldTexts(), QStringList({"ann", "", "12", "3", "0", "1", "2", "-7"}));
    QCOMPARE(fixture.window().HelpTicks, 0);
}

void MainWindowTest::startupFailure_data() {
    QTest::addColumn<QByteArray>("profile");
    QTest::addColumn<bool>("missing");
    QTest::addColumn<int>("code");
    QTest::newRow("no Users.txt") << QByteArray() << true << 2;
    // replace() resumes after each match, and neighbouring zeros share a CR LF, so the first,
    // third and fifth figures become "abc" and the others stay 0. The first figure is already bad,
    // which is enough to stop the load.
    QTest::newRow("a figure that is not a number") << profileBytes("ann", "") .replace("\r\n0\r\n", "\r\nabc\r\n") << false << 106;
}

void MainWindowTest::startupFailure() {
    QFETCH(QByteArray, profile);
    QFETCH(bool, missing);
    QFETCH(int, code);
    // Uses the folder alone, without MainWindowFixture, because the window's constructor is
    // expected to throw and the test must catch that itself.
    ProfileFolder folder(profile);
    if (missing)
        QVERIFY(QFile::remove(folder.path()));
    try {
        TfrmMain window(std::make_unique<ManualTickTimer>());
        QFAIL("the window was built");
    } catch (const EInOutError& error) {
        QCOMPARE(error.ErrorCode, code);
    }
    // A constructor that throws must take down what it had built: no window may be left behind for
    // the application.
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
}

// Saves by button and loads by menu, then the other way round, so both commands are proved from
// both places on one running window.
void MainWindowTest::saveAndLoadThroughButtonAndMenu() {
    MainWindowFixture fixture(profileBytes("ann", "", {12, 3, 0, 1, 2, 7}));
    fixture.edit("edName").setText(QStringLiteral("bob"));
    QTest::mouseClick(&fixture.button("btnSave"), Qt::LeftButton);
    QCOMPARE(fixture.folder().profile(), profileBytes("bob", "", {12, 3, 0, 1, 2, 7}));

    // The file is changed behind the window's back, so the new texts can only come from reading it
    // again.
    fixture.folder().writeProfile(profileBytes("cy", "", {1, 2, 3, 4, 5, 6}));
    trigger(fixture.window(), "miLoad");
    QCOMPARE(fixture.fieldTexts(), QStringList({"cy", "", "1", "2", "3", "4", "5", "6"}));

    fixture.edit("edName").setText(QStringLiteral("dee"));
    trigger(fixture.window(), "miSave");
    // The figures 1 to 6 came from the load above, so this also shows that a load replaces the
    // record that the next save writes.
    QCOMPARE(fixture.folder().profile(), profileBytes("dee", "", {1, 2, 3, 4, 5, 6}));

    fixture.folder().writeProfile(profileBytes("eve", "", {9, 9, 9, 9, 9, 9}));
    QTest::mouseClick(&fixture.button("btnLoad"), Qt::LeftButton);
    QCOMPARE(fixture.fieldTexts(), QStringList({"eve", "", "9", "9", "9", "9", "9", "9"}));
    QVERIFY(fixture.boxes().empty());
}

void MainWindowTest::refreshReplacesUnsavedText() {
    MainWindowFixture fixture(profileBytes("ann", ""));
    fixture.edit("edName").setText(QStringLiteral("typed"));
    // ShowUser() fills the fields from the record, which still holds the loaded name because the
    // typed one was never saved.
    fixture.window().ShowUser();
    QCOMPARE(fixture.edit("edName").text(), QStringLiteral("ann"));
    fixture.edit("edName").setText(QStringLiteral("typed"));
    trigger(fixture.window(), "miSave");
    QCOMPARE(fixture.edit("edName").text(), QStringLiteral("typed")); // saving does not refresh
    QCOMPARE(lines(fixture.folder().profile()).first(), QByteArray("typed\r"));
}

void MainWindowTest::saveRightAfterStartWritesTheLoadedRecord() {
    // Uses both ends of the 32-bit range. The lowest is written as a subtraction because
    // 2147483648 does not fit an int, so its negation would not have type int.
    const QByteArray profile = profileBytes("ann", "", {-2147483647 - 1, 2147483647, 0, 1, -1, 7});
    MainWindowFixture fixture(profile);
    trigger(fixture.window(), "actSave");
    QCOMPARE(fixture.folder().profile(), profile);
}

void MainWindowTest::exitSavesNothing() {
    const QByteArray profile = profileBytes("ann", "");
    MainWindowFixture fixture(profile);
    fixture.show();
    // Both the record and a field are changed, so a save from either would alter the file and be
    // noticed.
    fixture.window().User.MouseMove = 40;
    fixture.edit("edName").setText(QStringLiteral("typed"));
    QTest::mouseClick(&fixture.button("btnExit"), Qt::LeftButton);
    QVERIFY(!fixture.window().isVisible());
    QCOMPARE(fixture.folder().profile(), profile);
}

void MainWindowTest::failedLoadShowsTheErrorAndGoesOn() {
    MainWindowFixture fixture(profileBytes("ann", "", {1, 2, 3, 4, 5, 6}));
    // The fourth line is no number and the file ends there: the load takes "bob", "pw" and 7, then
    // stops at "xyz".
    fixture.folder().writeProfile("bob\r\npw\r\n7\r\nxyz\r\n");
    trigger(fixture.window(), "actLoad");
    QCOMPARE(fixture.boxes().size(), std::size_t(1));
    QCOMPARE(fixture.boxes().front().text, QStringLiteral("Invalid numeric input."));
    QCOMPARE(fixture.boxes().front().caption, ui::applicationTitle());
    QCOMPARE(fixture.boxes().front().icon, ui::MessageIcon::Error);
    // The fields still show the old record; the record holds what was read before the error.
    QCOMPARE(fixture.fieldTexts(), QStringList({"ann", "", "1", "2", "3", "4", "5", "6"}));
    // Record and display differ from here until the next good load or refresh, so the fields must
    // not be taken as a view of the record after a failed load.
    QCOMPARE(fixture.window().User.Name, std::string("bob"));
    QCOMPARE(fixture.window().User.MouseMove, 7);

    // A good file after the bad one proves that the failure left nothing open or half done that
    // would stop later loads.
    fixture.folder().writeProfile(profileBytes("cy", ""));
    trigger(fixture.window(), "actLoad");
    QCOMPARE(fixture.edit("edName").text(), QStringLiteral("cy"));
}

void MainWindowTest::failedSaveShowsTheErrorAndGoesOn() {
    const QByteArray profile = profileBytes("ann", "");
    MainWindowFixture fixture(profile);
    QVERIFY(QFile::remove(fixture.folder().path()));
    // A directory in the file's place cannot be opened for writing by any user, so the save fails
    // even for root, for whom removed file permissions would not help.
    QVERIFY(QDir().mkdir(fixture.folder().path()));
    trigger(fixture.window(), "actSave");
    QCOMPARE(fixture.boxes().size(), std::size_t(1));
    QCOMPARE(fixture.boxes().front().text, QStringLiteral("File access denied."));
    QVERIFY(QDir().rmdir(fixture.folder().path()));
    trigger(fixture.window(), "actSave");
    // Still the one box from the first attempt: the second save succeeded, and it created the file
    // anew, as neither file nor directory was left.
    QCOMPARE(fixture.boxes().size(), std::size_t(1));
    QCOMPARE(fixture.folder().profile(), profile);
}

void MainWindowTest::passwordStorage_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("typed"); // null: the field is left as shown
    QTest::addColumn<QByteArray>("verifies"); // the password a new hash must verify; empty: no new hash
    QTest::addColumn<QByteArray>("saved"); // the line saved when no new hash is made

    // libsodium must be set up before any hash is made. It answers 1 when that was done already,
    // so only a negative result is a failure.
    QVERIFY(sodium_init() >= 0);
    // Makes a hash at the interactive costs. The salt is random, so the same password gives
    // another string each time; rows must reuse the one value for both the stored and the expected
    // line.
    const auto hashOf = [](const char* password) {
        char hash[crypto_pwhash_STRBYTES];
        if (crypto_pwhash_str(hash, password, std::strlen(password), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
            qFatal("cannot hash a test password");
        return QByteArray(hash);
    };
    const QByteArray hash = hashOf("old");
    const QByteArray otherHash = hashOf("other");
    QTest::newRow("an unchanged hash is kept") << hash << QString() << QByteArray() << hash;
    QTest::newRow("an empty password stays empty") << QByteArray() << QString() << QByteArray() << QByteArray();
    // Nothing is typed here: saving alone is enough to turn a password kept in clear into a hash.
    QTest::newRow("a password kept in clear is hashed") << QByteArray("legacy") << QString() << QByteArray("legacy") << QByteArray();
    QTest::newRow("a typed password is hashed") << hash << QStringLiteral("new") << QByteArray("new") << QByteArray();
    QTest::newRow("a cleared password is empty") << hash << QStringLiteral("") << QByteArray() << QByteArray();
    QTest::newRow("the stored hash's own password typed again keeps the hash")
        << hash << QStringLiteral("old") << QByteArray() << hash;
    // What is typed counts as a password even if it looks like a hash. The new hash must therefore
    // verify the whole typed string and not the word "other" behind it.
    QTest::newRow("another hash typed is hashed as typed")
        << hash << QString::fromLatin1(otherHash) << otherHash << QByteArray();
    // A hash the program did not make is never verified: its costs are whatever the file
    // says, an hour of work or gibibytes of memory.
    const QByteArray ownCosts = "$m=65536,t=2,p=1$";
    // If the library's interactive costs were ever different, the replacements below would find
    // nothing and the rows would test an ordinary hash; this stops the test instead.
    QVERIFY(hash.contains(ownCosts));
    const QByteArray endlessTime = QByteArray(hash).replace(ownCosts, "$m=65536,t=4294967295,p=1$");
    // The memory cost is in KiB: 65536 is 64 MiB, and 4194304 is 4 GiB, which the memory check at
    // the end of passwordStorage() would notice.
    const QByteArray hugeMemory = QByteArray(hash).replace(ownCosts, "$m=4194304,t=2,p=1$");
    QTest::newRow("a hash of endless time cost, its password typed, is hashed anew")
        << endlessTime << QStringLiteral("old") << QByteArray("old") << QByteArray();
    QTest::newRow("a hash of huge memory cost, its password typed, is hashed anew")
        << hugeMemory << QStringLiteral("old") << QByteArray("old") << QByteArray();
    // Left as shown, such a hash is kept byte for byte: nothing is verified, and the
    // password it stands for is not lost.
    QTest::newRow("a hash of endless time cost, left as shown, is kept")
        << endlessTime << QString() << QByteArray() << endlessTime;
    QTest::newRow("a hash of huge memory cost, left as shown, is kept")
        << hugeMemory << QString() << QByteArray() << hugeMemory;
}

// Sets up one stored password, types over it if the row says so, saves, and then checks either the
// exact line or the properties of a new hash. The salt makes a new hash's text unpredictable, so
// it cannot be compared directly.
void MainWindowTest::passwordStorage() {
    QFETCH(QByteArray, stored);
    QFETCH(QString, typed);
    QFETCH(QByteArray, verifies);
    QFETCH(QByteArray, saved);
    MainWindowFixture fixture(profileBytes("ann", stored));
    QCOMPARE(fixture.edit("edPass").echoMode(), QLineEdit::Password);
    QCOMPARE(fixture.edit("edPass").text(), QString::fromUtf8(stored));
    // Null and not empty is the test: an empty typed text still has to reach the field, as that is
    // how the password is cleared.
    if (!typed.isNull())
        fixture.edit("edPass").setText(typed);
    trigger(fixture.window(), "actSave");
    // The password is the second line, and chopped(1) drops the carriage return that lines()
    // leaves on it.
    const QByteArray line = lines(fixture.folder().profile()).value(1).chopped(1);
    if (verifies.isEmpty()) {
        QCOMPARE(line, saved);
    } else {
        QVERIFY(line.startsWith("$argon2id$"));
        // Answers 0 only when the hash carries exactly these costs, so the saved line was made
        // with the program's own settings and not those of the stored one.
        QCOMPARE(crypto_pwhash_str_needs_rehash(line.constData(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                                crypto_pwhash_MEMLIMIT_INTERACTIVE),
                 0);
        // The fetched column verifies hides the helper of the same name, and the leading colons
        // reach the function.
        QVERIFY(::verifies(line, verifies.constData()));
        QVERIFY(!line.contains(verifies));
        QVERIFY(line != stored);
    }
    // Saving the profile unchanged again writes the same bytes, whether the field still
    // holds what was typed or shows the stored value after a refresh.
    const QByteArray first = fixture.folder().profile();
    // Hashing again would draw a new salt and change the file, so equal bytes prove that the save
    // recognised the password as already stored.
    trigger(fixture.window(), "actSave");
    QCOMPARE(fixture.folder().profile(), first);
    fixture.window().ShowUser();
    trigger(fixture.window(), "actSave");
    QCOMPARE(fixture.folder().profile(), first);
    // No save ran Argon2 with more memory than the program's own costs take.
    rusage usage {};
    QCOMPARE(::getrusage(RUSAGE_SELF, &usage), 0);
    // The figure is the process's peak and never falls, so a breach in one row fails the later
    // ones too. The limit of 1 GiB leaves ample room for 64 MiB hashes but not for one of 4 GiB.
    QCOMPARE_LT(usage.ru_maxrss, 1024L * 1024); // KiB
}

void MainWindowTest::failedHashChangesNothing() {
    const QByteArray profile = profileBytes("ann", "");
    MainWindowFixture fixture(profile);
    fixture.edit("edName").setText(QStringLiteral("bob"));
    fixture.edit("edPass").setText(QStringLiteral("secret"));
    {
        // Stands in for a hasher that ran out of memory by returning no hash. The braces end its
        // life before the last save, which must run with the usual hasher.
        const ScopedPasswordHasher refused([](const std::string&) -> std::optional<std::string> { return {}; });
        trigger(fixture.window(), "actSave");
    }
    QCOMPARE(fixture.boxes().size(), std::size_t(1));
    QCOMPARE(fixture.boxes().front().text, QStringLiteral("Not enough memory to protect the password."));
    QCOMPARE(fixture.folder().profile(), profile);
    // The new name was valid, yet it is not taken either: a save changes name and password
    // together or leaves both alone.
    QCOMPARE(fixture.window().User.Name, std::string("ann"));
    QCOMPARE(fixture.window().User.Password, std::string());
    QCOMPARE(fixture.edit("edName").text(), QStringLiteral("bob")); // nothing typed is lost
    // The record and the display still agree: a refresh shows what the next save writes.
    fixture.window().ShowUser();
    QCOMPARE(fixture.fieldTexts().mid(0, 2), QStringList({"ann", ""}));
    trigger(fixture.window(), "actSave");
    QCOMPARE(fixture.folder().profile(), profile);
    QCOMPARE(fixture.boxes().size(), std::size_t(1));
}

void MainWindowTest::bytesSurviveTheDisplay() {
    // Nine characters are written and the length is 10, so the literal's terminating zero belongs
    // to the name too. The byte e9 followed by a space is not valid UTF-8, which forces the older
    // encoding, and the trailing space must not be trimmed.
    const QByteArray latin1Name("Ren\xe9 \x01\x7f\xff ", 10);
    MainWindowFixture fixture(profileBytes(latin1Name, ""));
    QCOMPARE(fixture.edit("edName").text(), QString::fromLatin1(latin1Name)); // Windows-1252 here is Latin-1
    trigger(fixture.window(), "actSave");
    QCOMPARE(fixture.folder().profile(), profileBytes(latin1Name, ""));

    // Windows-1252 has no Greek letters, so the name is saved as UTF-8: four letters, two bytes
    // each.
    fixture.edit("edName").setText(QStringLiteral("Ρένα"));
    trigger(fixture.window(), "actSave");
    QCOMPARE(fixture.folder().profile(), profileBytes("\xce\xa1\xce\xad\xce\xbd\xce\xb1", ""));
}

void MainWindowTest::legacyNameKeepsItsEncoding_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("saved");
    QTest::newRow("Windows-1252 name, a letter it has") << QByteArray("M\xfcller J\xf6rg") << "!"
                                                       << QByteArray("M\xfcller J\xf6rg!");
    // One letter outside Windows-1252 moves the whole name to UTF-8 and not just that letter: the
    // old byte fc becomes c3 bc, and the omega is added as ce a9.
    QTest::newRow("Windows-1252 name, a letter it lacks: UTF-8") << QByteArray("M\xfcller") << "Ω"
                                                                << QByteArray("M\xc3\xbcller\xce\xa9");
    QTest::newRow("UTF-8 name") << QByteArray("M\xc3\xbcller") << "!" << QByteArray("M\xc3\xbcller!");
}

// Typing one key into a name from an older profile and saving must not turn its accented
// letters into replacement characters.
void MainWindowTest::legacyNameKeepsItsEncoding() {
    QFETCH(QByteArray, name);
    QFETCH(QString, typed);
    QFETCH(QByteArray, saved);
    MainWindowFixture fixture(profileBytes(name, ""));
    QLineEdit& field = fixture.edit("edName");
    // Puts the cursor at the end without selecting, so the key adds to the name instead of
    // replacing it.
    field.end(false);
    // The field inserts the event's text, so the key code can stay 0. Sending the event directly
    // needs neither focus nor a shown window.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, typed);
    QApplication::sendEvent(&field, &press);
    trigger(fixture.window(), "actSave");
    QCOMPARE(fixture.folder().profile(), profileBytes(saved, ""));
}

void MainWindowTest::longNameSavedWhole() {
    const QByteArray name(100000, 'n');
    MainWindowFixture fixture(profileBytes(name, ""));
    // bytes() gives the whole name, while text() may hold only a window on it, so the check needs
    // the field's real type. The cast relies on edName being a LongTextEdit.
    auto& field = static_cast<ui::LongTextEdit&>(fixture.edit("edName"));
    QVERIFY(QByteArray::fromStdString(field.bytes()) == name);
    // Longer than a plain line edit's default limit of 32767 yet shorter than the loaded name, so
    // both a cut text and a leftover tail of the old name would show in the file.
    fixture.edit("edName").setText(QString(40000, QLatin1Char('m')));
    trigger(fixture.window(), "actSave");
    QCOMPARE(fixture.folder().profile(), profileBytes(QByteArray(40000, 'm'), ""));
}

void MainWindowTest::lineBreaksAreRefused_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("pasted");
    QTest::newRow("line feed in the name") << "edName" << "two\nlines";
    QTest::newRow("carriage return in the password") << "edPass" << "pass\rword";
    // The literal is in two parts because a hex escape takes every hex digit after it: written
    // together, the b would become part of the number.
    QTest::newRow("end-of-file character in the name") << "edName" << QStringLiteral("a\x1a" "b");
}

void MainWindowTest::lineBreaksAreRefused() {
    QFETCH(QString, field);
    QFETCH(QString, pasted);
    const QByteArray profile = profileBytes("ann", "");
    MainWindowFixture fixture(profile);
    fixture.edit(qPrintable(field)).clear();
    // Goes in by insert(), which like a paste passes through the field's own input handling, and
    // not by setText(), which replaces the text from code.
    fixture.edit(qPrintable(field)).insert(pasted); // as a paste does
    trigger(fixture.window(), "actSave");
    QCOMPARE(fixture.boxes().size(), std::size_t(1));
    QCOMPARE(fixture.boxes().front().text,
             QStringLiteral("The name and the password must each be one line: remove the line break and save again."));
    // The check has to come before anything is written or stored: a line break in a field would
    // shift every later line of the profile by one.
    QCOMPARE(fixture.folder().profile(), profile);
    QCOMPARE(fixture.window().User.Name, std::string("ann"));
    QCOMPARE(fixture.window().User.Password, std::string());
    QCOMPARE(fixture.edit(qPrintable(field)).text(), pasted); // nothing typed is lost
}

// Supplies main() with a QApplication, which the widgets need, and runs the private slots in the
// order they are declared.
QTEST_MAIN(MainWindowTest)
#include "windowTest.moc"

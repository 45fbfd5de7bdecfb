// A long name and password through Save and Load: what the fields show and the record
// holds when a load fails, and that the texts are handed between them, not copied.

#include "faultInjection.h"
#include "mainFixture.h"

#include "fields/longTextEdit.h"

#include <QAction>
#include <QFile>
#include <QTest>

#include <sodium.h>

#include <cerrno>
#include <optional>

using namespace vantor;
using namespace vantor::testing;

namespace {

// Far longer than the fields' window.
QByteArray longText(const QByteArray& word) { return word.repeated(100 * 1024 / word.size() + 1); }

const QByteArray oldName = longText("J\xf6rg M\xfcller "); // Windows-1252
const QByteArray newName = longText("Ann Newname ");
const QByteArray newPassword = longText("new password ");
const Figures oldFigures{1, 2, 3, 4, 5, 6};

// A stored hash, which a save keeps as it is: one of the program's own costs (any other it
// hashes anew), made once.
QByteArray storedHash() {
    static const QByteArray made = [] {
        if (sodium_init() < 0)
            qFatal("libsodium cannot start");
        char hash[crypto_pwhash_STRBYTES];
        const char password[] = "old password";
        if (crypto_pwhash_str(hash, password, sizeof password - 1,
                              crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
            qFatal("cannot hash a test password");
        return QByteArray(hash);
    }();
    return made;
}

QByteArray bytesOf(const std::string& s) { return QByteArray(s.data(), static_cast<qsizetype>(s.size())); }

// Where a text's bytes are, to tell a buffer handed over from a copy.
const void* bufferOf(const std::string& s) { return s.data(); }

ui::LongTextEdit& textField(MainWindowFixture& fixture, const char* name) {
    return static_cast<ui::LongTextEdit&>(fixture.edit(name));
}

void trigger(TfrmMain& window, const char* name) {
    QAction* action = window.findChild<QAction*>(QString::fromLatin1(name));
    QVERIFY2(action, name);
    action->trigger();
}

enum class Failure { Unreadable, Missing, NotANumber };

} // namespace

Q_DECLARE_METATYPE(Failure)

class LongTextsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void failedLoad_data();
    void failedLoad();
};

void LongTextsTest::failedLoad_data() {
    QTest::addColumn<Failure>("failure");
    QTest::addColumn<bool>("savedFirst"); // a letter typed at the end and saved before the load
    QTest::addColumn<QString>("message");
    for (const bool saved : {false, true}) {
        const char* const when = saved ? ", after a save" : "";
        QTest::addRow("unreadable file%s", when) << Failure::Unreadable << saved << "I/O error 30.";
        QTest::addRow("missing file%s", when) << Failure::Missing << saved << "File not found.";
        QTest::addRow("a figure that is not a number%s", when)
            << Failure::NotANumber << saved << "Invalid numeric input.";
    }
}

// The fields go on showing the old record until the next refresh. The record has new texts
// only where the load got past them: a file that cannot be read changes nothing, a figure
// that is not a number comes after the texts and the figures before it.
void LongTextsTest::failedLoad() {
    QFETCH(Failure, failure);
    QFETCH(bool, savedFirst);
    QFETCH(QString, message);
    const QByteArray oldPassword = storedHash();
    MainWindowFixture fixture(profileBytes(oldName, oldPassword, oldFigures));
    TfrmMain& window = fixture.window();
    ui::LongTextEdit& name = textField(fixture, "edName");
    ui::LongTextEdit& password = textField(fixture, "edPass");
    QByteArray shownName = oldName;
    if (savedFirst) {
        name.end(false);
        QTest::keyClick(&name, Qt::Key_Z);
        shownName += 'z';
        trigger(window, "actSave");
        QCOMPARE(fixture.folder().profile(), profileBytes(shownName, oldPassword, oldFigures));
    }
    // Each text is held once, by the record, and read there by its field.
    QCOMPARE(&name.bytes(), &window.User.Name);
    QCOMPARE(&password.bytes(), &window.User.Password);
    const void* const nameBuffer = bufferOf(window.User.Name);
    const void* const passwordBuffer = bufferOf(window.User.Password);
    const QString nameWindow = name.text();
    const QStringList figuresShown = fixture.fieldTexts().mid(2);

    const Figures newFigures{7, 8, 9, 10, 11, 12};
    QByteArray newProfile = profileBytes(newName, newPassword, newFigures);
    if (failure == Failure::NotANumber)
        newProfile.replace("\r\n8\r\n", "\r\nxyz\r\n");
    fixture.folder().writeProfile(newProfile);
    {
        std::optional<test::FaultInjector> faults;
        if (failure == Failure::Unreadable)
            faults.emplace().failAt(test::SysCall::Read, 1, EIO);
        if (failure == Failure::Missing)
            QVERIFY(QFile::remove(fixture.folder().path()));
        trigger(window, "actLoad");
    }
    QCOMPARE(fixture.boxes().size(), std::size_t(1));
    QCOMPARE(fixture.boxes().front().text, message);

    QVERIFY(bytesOf(name.bytes()) == shownName);
    QCOMPARE(name.text(), nameWindow);
    QVERIFY(bytesOf(password.bytes()) == oldPassword);
    QCOMPARE(fixture.fieldTexts().mid(2), figuresShown);
    if (failure == Failure::NotANumber) {
        QVERIFY(bytesOf(window.User.Name) == newName);
        QVERIFY(bytesOf(window.User.Password) == newPassword);
        QCOMPARE(window.User.MouseMove, 7);
        QCOMPARE(window.User.MouseDown, 2);
        QCOMPARE(window.User.MeanTime, 6);
        // The fields kept the record's old texts: taken over, not copied.
        QCOMPARE(bufferOf(name.bytes()), nameBuffer);
        QCOMPARE(bufferOf(password.bytes()), passwordBuffer);
    } else {
        QVERIFY(bytesOf(window.User.Name) == shownName);
        QVERIFY(bytesOf(window.User.Password) == oldPassword);
        QCOMPARE(window.User.MouseMove, 1);
        QCOMPARE(window.User.MeanTime, 6);
        // The texts went back to the record, which the fields read again.
        QCOMPARE(bufferOf(window.User.Name), nameBuffer);
        QCOMPARE(&name.bytes(), &window.User.Name);
        QCOMPARE(&password.bytes(), &window.User.Password);
    }

    // The next refresh shows the record.
    window.ShowUser();
    QVERIFY(name.bytes() == window.User.Name);
    QVERIFY(password.bytes() == window.User.Password);
    QCOMPARE(fixture.fieldTexts().at(2), QString::number(window.User.MouseMove));
    QVERIFY(!name.isEdited());

    // And a load that succeeds shows the file.
    fixture.folder().writeProfile(profileBytes(newName, newPassword, newFigures));
    trigger(window, "actLoad");
    QCOMPARE(fixture.boxes().size(), std::size_t(1));
    QVERIFY(bytesOf(name.bytes()) == newName);
    QVERIFY(bytesOf(password.bytes()) == newPassword);
    QCOMPARE(fixture.fieldTexts().mid(2), QStringList({"7", "8", "9", "10", "11", "12"}));
    QCOMPARE(&name.bytes(), &window.User.Name);
}

QTEST_MAIN(LongTextsTest)
#include "longTextsTest.moc"

// The info dialog's credit line: the version and the folder of the profile the program
// uses, as a person writes it (~ for the home folder), fitting its label.

#include "creditLine.h"
#include "fInfo.h"
#include "vantorVersion.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace vantor;

namespace {

// Checks how creditLine turns a profile's path into two lines, the version first and the folder
// second, with the home folder written as ~ and a long folder shortened to a width. Two tests call
// it directly with made-up paths; the last opens the real info dialog from a temporary home and
// reads its label. They share the expected first line, and the label's size bounds the text in the
// last two.
const QString firstLine = QStringLiteral("Vantor " VANTOR_VERSION " · profile in\n");
constexpr QSize labelSize{145, 33}; // Label1 of the info dialog

} // namespace

class TestCreditLine : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void folderAsWritten_data();
    void folderAsWritten();
    void longFolderElidedInTheMiddle();
    void infoDialogShowsTheCurrentProfile();
};

void TestCreditLine::folderAsWritten_data() {
    QTest::addColumn<QString>("profile");
    QTest::addColumn<QString>("home");
    QTest::addColumn<QString>("shown");
    QTest::newRow("the usual folder") << "/home/ann/.local/share/vantor/Users.txt" << "/home/ann"
                                      << "~/.local/share/vantor";
    QTest::newRow("home itself") << "/home/ann/Users.txt" << "/home/ann" << "~";
    QTest::newRow("home with a slash") << "/home/ann/p/Users.txt" << "/home/ann/" << "~/p";
    QTest::newRow("outside home") << "/srv/profiles/Users.txt" << "/home/ann" << "/srv/profiles";
    // /home/annex starts with the same characters as /home/ann but is another folder, so a match
    // has to end where a folder name ends.
    QTest::newRow("home as a name's prefix") << "/home/annex/Users.txt" << "/home/ann"
                                             << "/home/annex";
    // Each absolute path starts with /, so a root home is not abbreviated: /tmp stays /tmp and
    // does not become ~tmp.
    QTest::newRow("root as home") << "/tmp/Users.txt" << "/" << "/tmp";
    QTest::newRow("no home") << "/tmp/Users.txt" << "" << "/tmp";
}

void TestCreditLine::folderAsWritten() {
    QFETCH(QString, profile);
    QFETCH(QString, home);
    QFETCH(QString, shown);
    const QFontMetrics metrics(QApplication::font());
    // A width of 10000 pixels is far more than these folders need, so nothing is elided and the
    // whole text can be compared.
    QCOMPARE(creditLine(profile, home, metrics, 10000), firstLine + shown);
}

void TestCreditLine::longFolderElidedInTheMiddle() {
    const QFontMetrics metrics(QApplication::font());
    const QString folder = QStringLiteral("/home/ann/") + QString(60, u'x') + QStringLiteral("/vantor");
    const QString line = creditLine(folder + QStringLiteral("/Users.txt"), QStringLiteral("/home/ann"),
                                    metrics, labelSize.width());
    QVERIFY(line.startsWith(firstLine));
    // firstLine ends in a newline, so what follows it is the folder line alone.
    const QString second = line.mid(firstLine.size());
    QVERIFY2(second.startsWith(QStringLiteral("~/x")) && second.endsWith(QStringLiteral("/vantor")) &&
                 second.contains(QChar(0x2026)),
             qPrintable(second));
    QVERIFY(metrics.horizontalAdvance(second) <= labelSize.width());
}

// Run in the usual profile folder, the dialog's label names it, whole and within the
// label's size at the label's own font; the tool tip gives the whole file.
void TestCreditLine::infoDialogShowsTheCurrentProfile() {
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString folder = home.path() + QStringLiteral("/.local/share/vantor");
    QVERIFY(QDir().mkpath(folder));
    // Must come before the dialog is shown: the ~ expected below stands for this temporary folder.
    qputenv("HOME", home.path().toLocal8Bit());
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(folder));

    QString text, toolTip;
    QRect used;
    // Queued before ShowInfo, which blocks until the dialog closes; the timer then fires inside
    // the dialog's own event loop.
    QTimer::singleShot(0, qApp, [&] {
        auto* form = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        QVERIFY(form);
        const auto* label = form->findChild<QLabel*>(QStringLiteral("Label1"));
        // Text, tool tip and measured size are copied out here because the label does not outlive
        // the showing.
        text = label->text();
        toolTip = label->toolTip();
        used = label->fontMetrics().boundingRect(QRect(QPoint(), labelSize),
                                                 Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
        form->close();
    });
    TfrmInfo::ShowInfo();
    // Restored ahead of the comparisons, since a failing one returns at once and would leave the
    // process in a folder about to be deleted.
    QDir::setCurrent(before);

    QCOMPARE(text, firstLine + QStringLiteral("~/.local/share/vantor"));
    QCOMPARE(toolTip, QDir(folder).absoluteFilePath(QStringLiteral("Users.txt")));
    QVERIFY2(QRect(QPoint(), labelSize).contains(used),
             qPrintable(QStringLiteral("the text needs %1 x %2").arg(used.width()).arg(used.height())));
}

QTEST_MAIN(TestCreditLine)
#include "creditLineTest.moc"

// The main window deleted while shown, with a screen reader reading its fields as they go:
// the name and password fields read the record's texts in place, so the record must
// outlive them. Run under the sanitizers, a read of a text already let go of is an error.

#include "mainFixture.h"

#include <QAccessible>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

using namespace vantor;
using namespace vantor::testing;

namespace {

// Longer than the fields' window, so that a read of the whole text goes to the bytes
// behind the field, and far too long to sit inside the string object itself.
const QByteArray longName(10000, 'n');
const QByteArray longPassword(6000, 'p');

struct Watched {
    QPointer<QLineEdit> field;
    // The field's whole text and its length, as last read through its accessible interface.
    QString read;
    int length = -1;
};
Watched watched[2];
int readsWhileHiding = 0;

// A screen reader that reads a field's whole text whenever it hears that the field is
// hidden, as happens to every control when their window goes. The event then goes on to
// Qt's bridge, which tells the real screen readers.
void readOnHiding(QAccessibleEvent* event) {
    const QAccessible::UpdateHandler fields = QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(fields);
    if (event->type() != QAccessible::ObjectHide)
        return;
    for (Watched& each : watched) {
        if (!each.field || event->object() != each.field)
            continue;
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(each.field);
        QAccessibleTextInterface* text = accessible ? accessible->textInterface() : nullptr;
        if (!text)
            continue;
        each.length = text->characterCount();
        each.read = text->text(0, each.length);
        ++readsWhileHiding;
    }
}

} // namespace

class TeardownTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Before the first field exists, whose own handler passes events on to this one.
    void initTestCase();
    void fieldsReadTheirTextsWhileTheWindowGoes();
};

void TeardownTest::initTestCase() {
    QAccessible::installUpdateHandler(readOnHiding);
    // The bridge switches itself on once it has found the accessibility bus.
    QTRY_VERIFY2_WITH_TIMEOUT(QAccessible::isActive(), "no accessibility bus", 20000);
}

void TeardownTest::fieldsReadTheirTextsWhileTheWindowGoes() {
    auto fixture = std::make_unique<MainWindowFixture>(profileBytes(longName, longPassword));
    fixture->show();
    watched[0].field = &fixture->edit("edName");
    watched[1].field = &fixture->edit("edPass");
    QVERIFY(watched[0].field->text().size() < longName.size()); // a window on the text, not all of it
    fixture->edit("edName").setFocus();
    readsWhileHiding = 0;
    fixture.reset();
    QCOMPARE(readsWhileHiding, 2);
    QCOMPARE(watched[0].read, QString::fromLatin1(longName));
    QCOMPARE(watched[1].length, longPassword.size());
    QCOMPARE(watched[1].read, QString()); // a password is never read out
}

QTEST_MAIN(TeardownTest)
#include "teardownTest.moc"

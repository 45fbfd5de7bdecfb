// Keys the window system sends to a window that an open modal dialog blocks, as Wayland
// compositors do after a click on that window: they reach the dialog's focused control.

#include "desktop/modalKeys.h"

#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <qpa/qwindowsysteminterface.h>

#include <functional>

namespace {

struct Owner : QWidget {
    Owner() {
        new QVBoxLayout(this);
        layout()->addWidget(edit);
    }
    QLineEdit* edit = new QLineEdit;
};

// Shows a modal dialog over owner, holding one focused edit, runs typing while it is open
// and returns what the dialog's edit then holds.
QString typedWhileOpen(Owner& owner, const std::function<void(QDialog&)>& typing) {
    QDialog dialog(&owner);
    auto* edit = new QLineEdit(&dialog);
    edit->setFocus();
    QString held;
    QTimer::singleShot(0, &dialog, [&] {
        typing(dialog);
        held = edit->text();
        dialog.reject();
    });
    dialog.exec();
    return held;
}

// Key presses and releases as a window system sends them to a window: queued, then
// delivered from the queue as the event loop does. (QTest's keys are delivered at once,
// past the point where the program sees them.)
void type(QWindow* window, const char* text) {
    using System = QWindowSystemInterface;
    for (; *text; ++text) {
        const QChar character = QLatin1Char(*text);
        const int key = character == QLatin1Char('\b') ? int(Qt::Key_Backspace)
                                                       : int(character.toUpper().unicode());
        const QString typed = character == QLatin1Char('\b') ? QString() : QString(character);
        System::handleKeyEvent<System::AsynchronousDelivery>(window, QEvent::KeyPress, key, {},
                                                             typed);
        System::handleKeyEvent<System::AsynchronousDelivery>(window, QEvent::KeyRelease, key, {},
                                                             typed);
        System::flushWindowSystemEvents();
    }
}

} // namespace

class ModalKeysTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { vantor::ui::handKeysToModalDialogs(); }
    void keysToTheBlockedOwnerReachTheDialog();
    void keysToTheDialogStayThere();
    void keysReachTheOwnerOnceTheDialogHasClosed();
};

void ModalKeysTest::keysToTheBlockedOwnerReachTheDialog() {
    Owner owner;
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    const QString held =
        typedWhileOpen(owner, [&](QDialog&) { type(owner.windowHandle(), "ab\bc"); });
    QCOMPARE(held, QStringLiteral("ac"));
    QCOMPARE(owner.edit->text(), QString());
}

void ModalKeysTest::keysToTheDialogStayThere() {
    Owner owner;
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    const QString held =
        typedWhileOpen(owner, [](QDialog& dialog) { type(dialog.windowHandle(), "xy"); });
    QCOMPARE(held, QStringLiteral("xy"));
    QCOMPARE(owner.edit->text(), QString());
}

void ModalKeysTest::keysReachTheOwnerOnceTheDialogHasClosed() {
    Owner owner;
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    typedWhileOpen(owner, [](QDialog&) {});
    owner.edit->setFocus();
    type(owner.windowHandle(), "ok");
    QCOMPARE(owner.edit->text(), QStringLiteral("ok"));
}

QTEST_MAIN(ModalKeysTest)
#include "modalKeysTest.moc"

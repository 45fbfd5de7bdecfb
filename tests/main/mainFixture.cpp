/*
 * Runs the real main window against a profile in a folder of its own, with a clock that moves only
 * when a test ticks it and with message boxes recorded in a list. The folder becomes the working
 * directory before the window is built and the old one is restored at the end. Tests look widgets
 * up by object name, and a name that is not found ends the run. Pointer calls share one remembered
 * position: moveTo and enterAt set it, and press, release and doubleClick act there.
 */
#include "mainFixture.h"

#include "forms/design.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

namespace vantor::testing {

// When told to fail it throws before the timer is marked active, so later ticks do not start to
// arrive.
void ManualTickTimer::start() {
    if (failToStart)
        throw ui::EOutOfResources();
    active_ = true;
}

// The active flag is checked before every tick, since a slot may stop the timer: if the third of
// five ticks does, the last two are not sent.
void ManualTickTimer::tick(int count) {
    for (int i = 0; i < count && active_; ++i)
        Q_EMIT ticked();
}

// Eight lines, each ended by CR LF, the last one too: name, password, then the figures in the
// order of the list below. Name and password go in byte for byte, with no change of encoding.
QByteArray profileBytes(const QByteArray& name, const QByteArray& password, const Figures& f) {
    QByteArray bytes = name + "\r\n" + password + "\r\n";
    for (std::int32_t figure : {f.mouseMove, f.mouseDown, f.keyboard, f.advise, f.help, f.meanTime})
        bytes += QByteArray::number(figure) + "\r\n";
    return bytes;
}

ProfileFolder::ProfileFolder(const QByteArray& profile) : previous_(QDir::currentPath()) {
    writeProfile(profile);
    // The old directory is noted before this switch, or the destructor would have nothing to go
    // back to.
    QDir::setCurrent(dir_.path());
}

// The destructor's body runs before the members are destroyed, so the process has left the folder
// by the time dir_ goes.
ProfileFolder::~ProfileFolder() { QDir::setCurrent(previous_); }

QString ProfileFolder::path(const QString& name) const { return dir_.filePath(name); }

QByteArray ProfileFolder::profile() const {
    QFile file(path());
    // A file that cannot be opened gives a marker instead of empty bytes, which keeps it apart
    // from an empty profile in a comparison.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void ProfileFolder::writeProfile(const QByteArray& bytes) const {
    QFile file(path());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write the test profile");
}

MainWindowFixture::MainWindowFixture(const QByteArray& profile)
    : folder_(profile),
      hook_([this](const ui::MessageBoxRequest& request) { boxes_.push_back(request); }) {
    auto timer = std::make_unique<ManualTickTimer>();
    // The plain pointer is taken before the move empties the unique_ptr. The window owns the timer
    // from then on, so ticks_ is good only while the window keeps it.
    ticks_ = timer.get();
    // Built in the body, when the folder and the message box hook are already in place.
    window_ = std::make_unique<TfrmMain>(std::move(timer));
}

void MainWindowFixture::show() {
    window_->show();
    window_->activateWindow();
    if (!QTest::qWaitForWindowActive(window_.get()))
        qFatal("the main window did not become active");
    // Qt drops a move to where the pointer already is, so every test starts from a
    // point of the background that no case moves to.
    moveTo(QPoint(600, 300));
}

QLineEdit& MainWindowFixture::edit(const char* name) const {
    auto* found = window_->findChild<QLineEdit*>(QString::fromLatin1(name));
    if (!found)
        qFatal("no edit %s", name);
    return *found;
}

ui::FigureField& MainWindowFixture::figure(const char* name) const {
    auto* found = window_->findChild<ui::FigureField*>(QString::fromLatin1(name));
    if (!found)
        qFatal("no figure %s", name);
    return *found;
}

QWidget& MainWindowFixture::field(const char* name) const {
    auto* found = window_->findChild<QWidget*>(QString::fromLatin1(name));
    // A field is known by its readOnly property, inherited or its own, so widgets of different
    // classes qualify while a label or button of that name is refused.
    if (!found || found->metaObject()->indexOfProperty("readOnly") < 0)
        qFatal("no field %s", name);
    return *found;
}

QPushButton& MainWindowFixture::button(const char* name) const {
    auto* found = window_->findChild<QPushButton*>(QString::fromLatin1(name));
    if (!found)
        qFatal("no button %s", name);
    return *found;
}

// The order is relied on: tests take index 2 for the mouse moves and mid(2) for the six figures.
QStringList MainWindowFixture::fieldTexts() const {
    QStringList texts;
    for (const char* name : {"edName", "edPass", "edMouseMove", "edMouseDown", "edKeyboard",
                             "edAdvise", "edHelp", "edMeanTime"})
        texts << field(name).property("text").toString();
    return texts;
}

QWindow& MainWindowFixture::handle() const { return *window_->windowHandle(); }

// Takes a point in design units of the client area, scales it for this window, then adds the
// client's offset within the window.
QPoint MainWindowFixture::windowPos(QPoint clientPos) const {
    const QWidget* client = window_->centralWidget();
    const ui::DesignScale scale = ui::DesignScale::forWidget(*window_);
    return client->mapTo(window_.get(), QPoint(scale(clientPos.x()), scale(clientPos.y())));
}

void MainWindowFixture::moveTo(QPoint clientPos) {
    pointer_ = windowPos(clientPos);
    QTest::mouseMove(&handle(), pointer_);
}

// Sends only an enter event, with no move after it, straight to the window's handle.
void MainWindowFixture::enterAt(QPoint clientPos) {
    pointer_ = windowPos(clientPos);
    QEnterEvent entered(pointer_, pointer_, handle().mapToGlobal(pointer_));
    QCoreApplication::sendEvent(&handle(), &entered);
}

void MainWindowFixture::press(Qt::MouseButton button) {
    QTest::mousePress(&handle(), button, {}, pointer_);
}

void MainWindowFixture::release(Qt::MouseButton button) {
    QTest::mouseRelease(&handle(), button, {}, pointer_);
}

void MainWindowFixture::click(QPoint clientPos, Qt::MouseButton button) {
    moveTo(clientPos);
    press(button);
    release(button);
}

void MainWindowFixture::doubleClick() { QTest::mouseDClick(&handle(), Qt::LeftButton, {}, pointer_); }

// Call it before the step that opens the dialog: the zero timer fires in the dialog's own event
// loop, ticks the clock and closes it. With no dialog open it only ticks. The window is the
// timer's context, so a call still pending when the window goes is dropped.
void MainWindowFixture::closeNextDialogAfter(int ticks) {
    QTimer::singleShot(0, window_.get(), [this, ticks] {
        ticks_->tick(ticks);
        if (QWidget* dialog = QApplication::activeModalWidget())
            dialog->close();
    });
}

} // namespace vantor::testing

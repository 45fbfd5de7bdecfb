#include "modalForm.h"

#include "desktop/drawnFrame.h"
#include "desktop/framePlacement.h"
#include "desktop/mainWindow.h"
#include "desktop/waylandModal.h"
#include "events/keys.h"
#include "forms/controlBuilder.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QWindow>

namespace vantor {
namespace {

// A dialog, so that the window system ties it to its owner (a transient window above the
// main window). The customize hint makes the listed decorations the only ones: a minimise
// box, no maximise box. Where Qt draws the frames, which would show a maximise box anyway,
// the form draws its own (ui/desktop/drawnFrame.h).
constexpr Qt::WindowFlags frameFlags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                       Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                                       Qt::WindowCloseButtonHint;

} // namespace

TModalForm::TModalForm(const FormLayout& layout) : QDialog(ui::mainWindow(), frameFlags) {
    setObjectName(ui::designText(layout.name));
    setWindowTitle(ui::designText(layout.caption));
    QWidget& client =
        ui::fixedSizeClientArea(*this, QSize(layout.clientWidth, layout.clientHeight));
    setFont(ui::designFont(ui::designText(formFont.family), formFont.pixelHeight, formFont.bold));
    paintGray();
    ui::centreFrameOnScreen(*this);
    ui::buildControls(client, layout.controls, ui::DesignScale::unscaled());
    connect(client.findChild<QPushButton*>(QStringLiteral("btOK"), Qt::FindDirectChildrenOnly),
            &QPushButton::clicked, this, &TModalForm::btOKClick);
    if (QWidget* owner = parentWidget())
        owner->installEventFilter(this);
}

// The style caches what it draws under the identity of the palette it drew with, and each
// palette given to a widget becomes one of its own. A gray palette set on every new form
// would leave a few KiB of cached pictures behind at each showing that nothing could use
// again. So the gray is the application's palette for the form class, set once, which
// every form then shares as it is.
void TModalForm::paintGray() {
    [[maybe_unused]] static const bool shared = [] {
        QPalette gray = QApplication::palette();
        gray.setColor(QPalette::Window, QColor(background));
        // Nothing marked as set: a form takes the palette itself rather than a copy
        // resolved against the application's.
        gray.setResolveMask(0);
        QApplication::setPalette(gray, staticMetaObject.className());
        return true;
    }();
}

void TModalForm::setVisible(bool visible) {
    QDialog::setVisible(visible);
    // Said once the window system has the window and before it is first drawn.
    if (visible && !toldModal_) {
        ui::tellCompositorModal(*this);
        toldModal_ = true;
    }
}

void TModalForm::showEvent(QShowEvent* event) {
    // Watching the window, not each control, lets the form see every key before the
    // focused control does; a control that takes a key (the memo takes Enter) would
    // otherwise never pass it on. The window exists only from the first showing.
    windowHandle()->installEventFilter(this);
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &TModalForm::askBackTheKeyboard,
            Qt::UniqueConnection);
    QDialog::showEvent(event);
}

// A compositor that gives the keyboard to the main window while the dialog is open (kwin,
// when the main window is clicked) is asked to give it back, so that its frames show the
// dialog as the active window again. Keys typed meanwhile reach the dialog anyway
// (ui/desktop/modalKeys.h).
void TModalForm::askBackTheKeyboard(QWindow* focused) {
    if (focused && isVisible() && QGuiApplication::modalWindow() == windowHandle() &&
        focused != windowHandle() && focused->type() != Qt::Popup)
        ui::askForActivation(*this);
}

bool TModalForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget()) {
        if (event->type() == QEvent::WindowStateChange && !parentWidget()->isMinimized())
            comeBackWithOwner();
        return false;
    }
    if (event->type() == QEvent::KeyPress && FormKeyDown(static_cast<QKeyEvent&>(*event)))
        return true;
    return QDialog::eventFilter(watched, event);
}

// While the dialog is open the main window takes no input, so the two are minimised and
// restored together: a main window left alone on the screen would ignore every key and
// click with nothing to show why.
void TModalForm::changeEvent(QEvent* event) {
    if (event->type() == QEvent::WindowStateChange && isMinimized())
        if (QWidget* owner = parentWidget(); owner && !owner->isMinimized())
            owner->showMinimized();
    QDialog::changeEvent(event);
}

void TModalForm::comeBackWithOwner() {
    if (!isVisible())
        return;
    if (isMinimized())
        showNormal();
    raise();
    ui::activate(*this);
}

void TModalForm::btOKClick() {
    close();
}

bool TModalForm::FormKeyDown(const QKeyEvent& event) {
    switch (ui::keyCode(event)) {
    case ui::VK_RETURN:
    case ui::VK_ESCAPE:
        btOKClick();
        return true;
    default:
        return false;
    }
}

} // namespace vantor

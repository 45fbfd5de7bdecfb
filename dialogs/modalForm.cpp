#include "modalForm.h"

#include "keys.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QWindow>

namespace vantor {
namespace {

// A plain top-level window rather than Qt::Dialog: window managers give dialogs no
// minimise box. The customize hint makes the listed decorations the only ones.
constexpr Qt::WindowFlags frameFlags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                       Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                                       Qt::WindowCloseButtonHint;

} // namespace

TModalForm::TModalForm(const FormLayout& layout) : QDialog(nullptr, frameFlags) {
    setObjectName(QString::fromLatin1(layout.name));
    setWindowTitle(QString::fromUtf8(layout.caption));
    setFixedSize(layout.clientSize);
    setFont(formFont.font());
    paintGray();
    centreOnScreen();
    buildControls(*this, layout);
    connect(findChild<QPushButton*>(QStringLiteral("btOK"), Qt::FindDirectChildrenOnly),
            &QPushButton::clicked, this, &TModalForm::btOKClick);
}

void TModalForm::paintGray() {
    QPalette gray = palette();
    gray.setColor(QPalette::Window, QColor(background));
    setPalette(gray);
}

// The frame's extents are known only once the window is shown, so it is the client
// area that is centred.
void TModalForm::centreOnScreen() {
    const QRect screenArea = screen()->geometry();
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screenArea));
}

void TModalForm::showEvent(QShowEvent* event) {
    // Watching the window, not each control, lets the form see every key before the
    // focused control does; a control that takes a key (the memo takes Enter) would
    // otherwise never pass it on. The window exists only from the first showing.
    windowHandle()->installEventFilter(this);
    QDialog::showEvent(event);
}

bool TModalForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && FormKeyDown(static_cast<QKeyEvent&>(*event)))
        return true;
    return QDialog::eventFilter(watched, event);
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

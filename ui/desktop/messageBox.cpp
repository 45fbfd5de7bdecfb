#include "desktop/messageBox.h"

#include "desktop/descriptorReserve.h"
#include "desktop/mainWindow.h"

#include <QMessageBox>

namespace vantor::ui {
namespace {

ScopedMessageBoxHook::Hook& currentHook() {
    static ScopedMessageBoxHook::Hook hook;
    return hook;
}

QMessageBox::Icon qtIcon(MessageIcon icon) {
    // Qt has one icon for both: the error and the stop sign are the same red mark.
    switch (icon) {
    case MessageIcon::Error:
    case MessageIcon::Stop:
        return QMessageBox::Critical;
    }
    return QMessageBox::Critical;
}

} // namespace

void showMessageBox(const MessageBoxRequest& request) {
    const ScopedReserveRelease descriptorsForTheBox;
    if (currentHook()) {
        currentHook()(request);
        return;
    }
    // Boxes keep the CR LF line ends of the original messages; Qt lays out LF alone.
    QString shown = request.text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QMessageBox box(qtIcon(request.icon), request.caption, shown, QMessageBox::Ok, mainWindow());
    box.setObjectName(QStringLiteral("messageBox"));
    box.exec();
}

ScopedMessageBoxHook::ScopedMessageBoxHook(Hook hook) : previous_(std::move(currentHook())) {
    currentHook() = std::move(hook);
}

ScopedMessageBoxHook::~ScopedMessageBoxHook() { currentHook() = std::move(previous_); }

} // namespace vantor::ui

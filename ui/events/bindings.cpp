/*
 * Connects handlers to Qt in two ways, each call going through guarded(). Clicks, triggers and
 * ticks use signals, with the sender as context, so a connection ends with its sender. Key presses
 * and focus loss have no such signal here and use event filters, which are children of the widget
 * they watch and are deleted with it.
 */
#include "events/bindings.h"

#include "desktop/errors.h"
#include "events/tickTimer.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>

namespace vantor::ui {
namespace {

class KeyDownFilter : public QObject {
public:
    KeyDownFilter(QWidget& field, KeyHandler handler) : QObject(&field), handler_(std::move(handler)) {
        field.installEventFilter(this);
    }

protected:
    // Runs ahead of the field's own key handling, so the handler still finds the text as it was
    // before this key. Returning false then passes the key on, whatever the handler did.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const auto& key = static_cast<const QKeyEvent&>(*event);
            guarded([&] { handler_(keyCode(key), key.modifiers()); });
        }
        return false;
    }

private:
    KeyHandler handler_;
};

bool focusMovedToAnotherControl(const QWidget& edit, const QFocusEvent& event) {
    switch (event.reason()) {
    case Qt::PopupFocusReason:
    case Qt::ActiveWindowFocusReason:
    case Qt::MenuBarFocusReason:
        return false;
    default:
        break;
    }
    // Qt has already made the new widget the focus widget when it tells the old one.
    const QWidget* next = QApplication::focusWidget();
    // No focus widget, or one in another window such as a dialog, is not an exit. The menu bar
    // shares the edit's window, so it needs its own test.
    return next && next != &edit && next->window() == edit.window() &&
           !qobject_cast<const QMenuBar*>(next);
}

class ExitFilter : public QObject {
public:
    ExitFilter(QLineEdit& edit, Handler handler) : QObject(&edit), edit_(edit), handler_(std::move(handler)) {
        edit.installEventFilter(this);
    }

protected:
    // The edit still gets its FocusOut afterwards, as it must to finish its own focus handling.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::FocusOut &&
            focusMovedToAnotherControl(edit_, static_cast<const QFocusEvent&>(*event)))
            guarded(handler_);
        return false;
    }

private:
    QLineEdit& edit_;
    Handler handler_;
};

} // namespace

void onTriggered(QAction& action, Handler handler) {
    QObject::connect(&action, &QAction::triggered, &action,
                     [handler = std::move(handler)] { guarded(handler); });
}

void onClicked(QAbstractButton& button, Handler handler) {
    QObject::connect(&button, &QAbstractButton::clicked, &button,
                     [handler = std::move(handler)] { guarded(handler); });
}

void onTicked(TickTimer& timer, Handler handler) {
    QObject::connect(&timer, &TickTimer::ticked, &timer,
                     [handler = std::move(handler)] { guarded(handler); });
}

void onKeyDown(QWidget& field, KeyHandler handler) { new KeyDownFilter(field, std::move(handler)); }

void onExit(QLineEdit& edit, Handler handler) { new ExitFilter(edit, std::move(handler)); }

} // namespace vantor::ui

#pragma once
// Every message box of the program goes through showMessageBox, so that tests can answer
// boxes in advance instead of blocking on them.

#include <QString>

#include <functional>

namespace vantor::ui {

enum class MessageIcon { Error, Stop };

struct MessageBoxRequest {
    QString caption;
    QString text;
    MessageIcon icon;
};

// Shows a modal box with one OK button and returns when it is dismissed. The box belongs
// to the main window (ui::mainWindow) when there is one.
void showMessageBox(const MessageBoxRequest& request);

// While alive, boxes are handed to the hook instead of being shown.
class ScopedMessageBoxHook {
public:
    using Hook = std::function<void(const MessageBoxRequest&)>;
    explicit ScopedMessageBoxHook(Hook hook);
    ~ScopedMessageBoxHook();
    ScopedMessageBoxHook(const ScopedMessageBoxHook&) = delete;
    ScopedMessageBoxHook& operator=(const ScopedMessageBoxHook&) = delete;

private:
    Hook previous_;
};

} // namespace vantor::ui

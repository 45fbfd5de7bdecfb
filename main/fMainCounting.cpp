// The interaction counters: raw events as the window's controls receive them, with no
// filtering; which events arrive is decided by ui::MouseRouter and the edits' bindings.

#include "fMain.h"

#include "figures.h"

namespace vantor {

void TfrmMain::SmallShapeMouseMove(const ui::MouseArgs&) {
    User.MouseMove = wrappingIncrement(User.MouseMove);
    ShowUser();
}

void TfrmMain::ShapeMouseDown(const ui::MouseArgs&) {
    User.MouseDown = wrappingIncrement(User.MouseDown);
    ShowUser();
}

void TfrmMain::edPassKeyDown(ui::KeyCode key, Qt::KeyboardModifiers shift) {
    switch (key) {
    case ui::VK_BACK:
    case ui::VK_DELETE:
        // Counted without a refresh: a refresh would put the stored password back into the
        // field while it is being edited. The figure shows at the next refresh.
        User.Keyboard = wrappingIncrement(User.Keyboard);
        break;
    default:
        edNameKeyDown(key, shift);
        break;
    }
}

void TfrmMain::edPassExit() { ShowUser(); }

void TfrmMain::btnClearClick() { ClearCounters(); }

void TfrmMain::ClearCounters() {
    User.MouseMove = 0;
    User.MouseDown = 0;
    User.Keyboard = 0;
    User.Advise = 0;
    User.Help = 0;
    User.MeanTime = 0;
    ShowUser();
}

} // namespace vantor

#pragma once
// What the info and advice dialogs share: a window of fixed size with a system menu and a
// minimise box but no maximise box, its frame centred on the screen, above the main window
// and minimised and restored with it, modal also in the Wayland compositor's eyes where it
// can be told (ui/desktop/waylandModal.h), gray, built from its layout table; a key preview that
// closes it on Enter or Escape whichever control has the focus; and one showing per object,
// freed however the showing ends.

#include "formLayout.h"

#include <QDialog>
#include <QRgb>

#include <memory>

class QKeyEvent;
class QWindow;

namespace vantor {

class TModalForm : public QDialog {
    Q_OBJECT

public:
    static constexpr ui::DesignFont formFont{"MS Sans Serif", 11};
    static constexpr QRgb background = qRgb(0x80, 0x80, 0x80);

    // Tells the compositor, once the window is first shown, that it is modal.
    void setVisible(bool visible) override;

protected:
    // layout must hold the button btOK, which closes the form; the focus starts on the
    // layout's first tab stop.
    explicit TModalForm(const FormLayout& layout);

    // Creates a Form, shows it application-modal and returns once it has closed and been
    // freed, also when an exception leaves the showing. The form is owned by this call; it
    // is a transient window of the main window (ui::mainWindow), if there is one.
    template <class Form> static void showOnce() {
        const std::unique_ptr<Form> form(new Form);
        form->exec();
    }

private:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void comeBackWithOwner();
    void askBackTheKeyboard(QWindow* focused);

    void btOKClick();
    // Returns whether the key was used up; other keys go on to the focused control.
    bool FormKeyDown(const QKeyEvent& event);

    void paintGray();

    bool toldModal_ = false;
};

} // namespace vantor

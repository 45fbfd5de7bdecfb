#pragma once
// The main window: the one user record, its eight display fields, and the handlers that
// turn the user's actions into the record's figures.
//
// How it fits together:
// - Built from the tables in mainLayout.h by ui::buildControls. Edits and buttons are Qt
//   widgets; the labels, the picture and the two ellipses are windowless controls of the
//   client area, reached by the mouse through ui::MouseRouter (left-only capture,
//   hit-testing by rectangle).
// - The record passes into the fields only through ShowUser, which rewrites all eight
//   (fMain.cpp), and the typed name and password into the record only through SaveUser.
// - Counting handlers (fMainCounting.cpp) and help timing (fMainHelp.cpp) change the
//   figures and then refresh, except where a comment says otherwise.
// - Every handler runs through the error guard of ui/desktop/errors.h: an I/O error of Load or
//   Save ends the handler and is shown in a box; the program goes on.

#include "uUser.h"

#include "events/keys.h"
#include "events/tickTimer.h"
#include "windowless/windowless.h"

#include <QMainWindow>

#include <memory>

class QAction;
class QLineEdit;
class QPushButton;

namespace vantor {

namespace ui {
class FigureField;
class LongTextEdit;
} // namespace ui

// The one user record, held as the window's first base rather than as a member: the name
// and password fields read its texts in place, so it must outlive them, and the controls
// are deleted by QWidget's destructor, after every member is gone but before this base.
struct TfrmMainRecord {
    TUser User;
};

class TfrmMain : public TfrmMainRecord, public QMainWindow {
public:
    // Builds the window and loads "Users.txt" into the record. Raises EInOutError when the
    // load fails; the window is then never shown. The timer is the help timer: by default
    // one that ticks every second.
    explicit TfrmMain(std::unique_ptr<ui::TickTimer> timer = nullptr);
    ~TfrmMain() override;

    void LoadUser();
    void ShowUser();
    void SaveUser();
    void ClearCounters();
    // One timed viewing of the info dialog; does not refresh.
    void ShowHelp();

    // Handlers, bound in bindHandlers().
    void actSaveExecute();
    void actLoadExecute();
    void actExitExecute();
    void actAdviceExecute();
    void SmallShapeMouseMove(const ui::MouseArgs& args);
    void ShapeMouseDown(const ui::MouseArgs& args);
    void edNameKeyDown(ui::KeyCode key, Qt::KeyboardModifiers shift);
    void edPassKeyDown(ui::KeyCode key, Qt::KeyboardModifiers shift);
    void edPassExit();
    void btnClearClick();
    void miAboutClick();
    void TimerTimer();

    std::int32_t HelpTicks = 0;

private:
    void createActions();
    void createMenus();
    void createComponents();
    void bindHandlers();
    QAction& action(std::string_view name) const;
    template <class Widget> Widget& component(std::string_view name) const;
    void regainActivation();

    ui::ClientArea* client_;
    std::unique_ptr<ui::TickTimer> Timer;
    QAction* actSave = nullptr;
    QAction* actLoad = nullptr;
    QAction* actExit = nullptr;
    QAction* actAdvice = nullptr;
    QAction* miAbout = nullptr;
    ui::LongTextEdit* edName = nullptr;
    ui::LongTextEdit* edPass = nullptr;
    ui::FigureField* edMouseMove = nullptr;
    ui::FigureField* edMouseDown = nullptr;
    ui::FigureField* edKeyboard = nullptr;
    ui::FigureField* edAdvise = nullptr;
    ui::FigureField* edHelp = nullptr;
    ui::FigureField* edMeanTime = nullptr;
    QPushButton* btnClear = nullptr;
    ui::WindowlessControl* Shape = nullptr;
    ui::WindowlessControl* SmallShape = nullptr;
};

} // namespace vantor

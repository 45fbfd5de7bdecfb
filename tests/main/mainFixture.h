#pragma once
// A real main window over a temporary working directory holding a chosen profile, with
// the help timer driven by the test and every message box answered by the fixture.

#include "desktop/messageBox.h"
#include "events/tickTimer.h"
#include "fields/figureField.h"
#include "fMain.h"

#include <QByteArray>
#include <QTemporaryDir>

#include <memory>
#include <vector>

class QLineEdit;
class QWidget;
class QPushButton;
class QWindow;

namespace vantor::testing {

// Ticks only when the test says so.
class ManualTickTimer : public ui::TickTimer {
public:
    void start() override;
    void stop() override { active_ = false; }
    bool isActive() const override { return active_; }

    void tick(int count = 1);
    bool failToStart = false;

private:
    bool active_ = false;
};

struct Figures {
    std::int32_t mouseMove = 0, mouseDown = 0, keyboard = 0, advise = 0, help = 0, meanTime = 0;
};

// The eight CR LF lines of a profile.
QByteArray profileBytes(const QByteArray& name, const QByteArray& password, const Figures& figures = {});

// A working directory of its own, entered for the fixture's life.
class ProfileFolder {
public:
    explicit ProfileFolder(const QByteArray& profile);
    ~ProfileFolder();
    QByteArray profile() const;
    void writeProfile(const QByteArray& bytes) const;
    QString path(const QString& name = QStringLiteral("Users.txt")) const;

private:
    QTemporaryDir dir_;
    QString previous_;
};

class MainWindowFixture {
public:
    explicit MainWindowFixture(const QByteArray& profile = profileBytes("ann", "", {12, 3, 0, 1, 2, 7}));

    TfrmMain& window() { return *window_; }
    ManualTickTimer& ticks() { return *ticks_; }
    ProfileFolder& folder() { return folder_; }
    const std::vector<ui::MessageBoxRequest>& boxes() const { return boxes_; }

    // Shows the window and waits until it is active, for focus and real pointer delivery.
    void show();

    QLineEdit& edit(const char* name) const;         // edName, edPass
    ui::FigureField& figure(const char* name) const; // the six figures
    QWidget& field(const char* name) const;          // any of the eight
    QPushButton& button(const char* name) const;
    QStringList fieldTexts() const; // the eight fields, in display order

    // Pointer input through the window system, in client-area pixels of the design.
    QPoint windowPos(QPoint clientPos) const;
    void moveTo(QPoint clientPos);
    // The window system's report that the pointer entered the window at a client position,
    // with no move of its own (kwin on Wayland reports an entry so).
    void enterAt(QPoint clientPos);
    QPoint pointer() const { return pointer_; } // in window pixels
    void press(Qt::MouseButton button);
    void release(Qt::MouseButton button);
    void click(QPoint clientPos, Qt::MouseButton button = Qt::LeftButton);
    void doubleClick();

    // Closes the modal dialog that the next action opens, after the given ticks.
    void closeNextDialogAfter(int ticks);

private:
    QWindow& handle() const;

    ProfileFolder folder_;
    std::vector<ui::MessageBoxRequest> boxes_;
    ui::ScopedMessageBoxHook hook_;
    ManualTickTimer* ticks_;
    std::unique_ptr<TfrmMain> window_;
    QPoint pointer_;
};

} // namespace vantor::testing

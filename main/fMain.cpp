#include "fMain.h"

#include "mainLayout.h"
#include "passwordHash.h"
#include "profileFormat.h"

#include "desktop/framePacer.h"
#include "desktop/framePlacement.h"
#include "desktop/mainWindow.h"
#include "desktop/menuBarKeys.h"
#include "events/bindings.h"
#include "events/tickTimer.h"
#include "fields/figureField.h"
#include "fields/longTextEdit.h"
#include "forms/actionLinks.h"
#include "forms/controlBuilder.h"
#include "forms/design.h"
#include "windowless/mouseRouter.h"
#include "windowless/windowless.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QMenuBar>

namespace vantor {
namespace {

constexpr std::chrono::milliseconds tickInterval{1000};
const std::string profileFileName = "Users.txt";

using ui::designText;

// A pasted text can hold line breaks, which would shift the profile's later lines.
// Refused before the record changes, with a message that says what to do.
void requireOneLine(const std::string& text) {
    if (!fitsOnOneLine(text))
        throw std::invalid_argument(
            "The name and the password must each be one line: remove the line break and save again");
}

} // namespace

TfrmMain::TfrmMain(std::unique_ptr<ui::TickTimer> timer)
    : client_(new ui::ClientArea(this)),
      Timer(timer ? std::move(timer) : std::make_unique<ui::PreciseTickTimer>(tickInterval)) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(designText(mainLayout::caption));
    const ui::DesignScale scale = ui::DesignScale::forWidget(*this);
    setFont(ui::designFont(designText(mainLayout::fontFamily), scale(mainLayout::fontPixelHeight)));
    // The menus, the edits' context menus and the message boxes are windows of their own:
    // they share the window's font through the application's.
    QApplication::setFont(font());
    client_->setObjectName(QStringLiteral("ClientArea"));
    QPalette palette = client_->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Button));
    client_->setPalette(palette);
    setCentralWidget(client_);

    createActions();
    createMenus();
    createComponents();
    bindHandlers();

    ui::placeFrame(*this, scale(mainLayout::outerRect));
    ui::makeMainWindow(*this);
    winId(); // the mouse router watches the native window
    new ui::MouseRouter(*this, *client_);
    new ui::FramePacer(*this);

    LoadUser();
}

TfrmMain::~TfrmMain() = default;

void TfrmMain::createActions() {
    for (const auto& row : mainLayout::actions) {
        auto* created = new QAction(designText(row.caption), this);
        created->setObjectName(designText(row.name));
    }
    actSave = &action("actSave");
    actLoad = &action("actLoad");
    actExit = &action("actExit");
    actAdvice = &action("actAdvice");
}

void TfrmMain::createMenus() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    ui::navigateMenuBarByKeyboard(*bar);
    for (const auto& menu : mainLayout::menus) {
        if (menu.items.empty()) {
            bar->addAction(designText(menu.caption))->setObjectName(designText(menu.name));
            continue;
        }
        QMenu* popup = bar->addMenu(designText(menu.caption));
        popup->setObjectName(designText(menu.name));
        for (const auto& item : menu.items) {
            QAction* entry = item.action.empty() ? popup->addAction(designText(item.caption))
                                                 : ui::addLinkedItem(*popup, action(item.action));
            entry->setObjectName(designText(item.name));
        }
    }
    miAbout = bar->findChild<QAction*>(QStringLiteral("miAbout"));
}

void TfrmMain::createComponents() {
    ui::buildControls(*client_, mainLayout::components, ui::DesignScale::forWidget(*this));
    edName = &component<ui::LongTextEdit>("edName");
    edPass = &component<ui::LongTextEdit>("edPass");
    edMouseMove = &component<ui::FigureField>("edMouseMove");
    edMouseDown = &component<ui::FigureField>("edMouseDown");
    edKeyboard = &component<ui::FigureField>("edKeyboard");
    edAdvise = &component<ui::FigureField>("edAdvise");
    edHelp = &component<ui::FigureField>("edHelp");
    edMeanTime = &component<ui::FigureField>("edMeanTime");
    btnClear = &component<QPushButton>("btnClear");
    Shape = client_->control(QStringLiteral("Shape"));
    SmallShape = client_->control(QStringLiteral("SmallShape"));
}

void TfrmMain::bindHandlers() {
    ui::onTriggered(*actSave, [this] { actSaveExecute(); });
    ui::onTriggered(*actLoad, [this] { actLoadExecute(); });
    ui::onTriggered(*actExit, [this] { actExitExecute(); });
    ui::onTriggered(*actAdvice, [this] { actAdviceExecute(); });
    ui::onTriggered(*miAbout, [this] { miAboutClick(); });
    ui::onClicked(*btnClear, [this] { btnClearClick(); });
    SmallShape->onMouseMove = [this](const ui::MouseArgs& args) { SmallShapeMouseMove(args); };
    Shape->onMouseDown = [this](const ui::MouseArgs& args) { ShapeMouseDown(args); };
    ui::onKeyDown(*edPass, [this](ui::KeyCode key, Qt::KeyboardModifiers shift) {
        edPassKeyDown(key, shift);
    });
    ui::onExit(*edPass, [this] { edPassExit(); });
    for (QWidget* field : std::initializer_list<QWidget*>{edName, edMouseMove, edMouseDown, edKeyboard,
                                                            edAdvise, edHelp, edMeanTime})
        ui::onKeyDown(*field, [this](ui::KeyCode key, Qt::KeyboardModifiers shift) {
            edNameKeyDown(key, shift);
        });
    ui::onTicked(*Timer, [this] { TimerTimer(); });
}

QAction& TfrmMain::action(std::string_view name) const {
    return *findChild<QAction*>(designText(name), Qt::FindDirectChildrenOnly);
}

template <class Widget> Widget& TfrmMain::component(std::string_view name) const {
    return *client_->findChild<Widget*>(designText(name), Qt::FindDirectChildrenOnly);
}

void TfrmMain::LoadUser() {
    // Fields that read the record's texts in place take them over rather than copy them,
    // so that a long name is not held three times while the new one is read. A failed
    // load gets back what it left unreplaced; where it replaced the texts, the fields keep
    // showing the old ones until the next refresh shows the record's.
    const bool nameTaken = edName->takeBytesFrom(User.Name);
    const bool passwordTaken = edPass->takeBytesFrom(User.Password);
    const auto giveBackTexts = [&] {
        if (nameTaken)
            edName->giveBytesTo(User.Name);
        if (passwordTaken)
            edPass->giveBytesTo(User.Password);
    };
    try {
        User.LoadFromFile(profileFileName);
    } catch (const EInOutError& error) {
        if (!loadReplacedTexts(error))
            giveBackTexts();
        throw;
    } catch (...) {
        giveBackTexts();
        throw;
    }
    ShowUser();
}

void TfrmMain::ShowUser() {
    edName->readInPlace(User.Name);
    edPass->readInPlace(User.Password);
    edMouseMove->showFigure(User.MouseMove);
    edMouseDown->showFigure(User.MouseDown);
    edKeyboard->showFigure(User.Keyboard);
    edAdvise->showFigure(User.Advise);
    edHelp->showFigure(User.Help);
    edMeanTime->showFigure(User.MeanTime);
}

void TfrmMain::SaveUser() {
    const std::string& name = edName->bytes();
    const std::string& typedPassword = edPass->bytes();
    requireOneLine(name);
    requireOneLine(typedPassword);
    // Every step that can fail comes before the record changes, so a failure leaves the
    // record as the fields will show it at the next refresh.
    std::string password = passwordToStore(typedPassword, User.Password);
    // The record takes over the name's bytes, which the field then reads there, so a long
    // name is held once. A new stored password differs from the typed one, which the
    // field keeps.
    edName->giveBytesTo(User.Name);
    if (password != User.Password) {
        edPass->takeBytesFrom(User.Password);
        User.Password = std::move(password);
    }
    User.SaveToFile(profileFileName);
}

void TfrmMain::actSaveExecute() { SaveUser(); }

void TfrmMain::actLoadExecute() { LoadUser(); }

void TfrmMain::actExitExecute() { close(); }

void TfrmMain::regainActivation() {
    // Without a window manager nobody gives the focus back once a dialog has closed.
    ui::activate(*this);
}

} // namespace vantor

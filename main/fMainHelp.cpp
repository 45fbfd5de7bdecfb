// Help timing and advice visits: the info dialog is the program's help, and how long it
// stays open is measured in ticks of the one-second timer.

#include "fMain.h"

#include "events/tickTimer.h"
#include "fAdvice.h"
#include "figures.h"
#include "fInfo.h"
#include "meanTime.h"

namespace vantor {
namespace {

// Stops the timer however the showing ends, so it never runs on without a dialog.
class RunningTimer {
public:
    explicit RunningTimer(ui::TickTimer& timer) : timer_(timer) { timer_.start(); }
    ~RunningTimer() { timer_.stop(); }
    RunningTimer(const RunningTimer&) = delete;
    RunningTimer& operator=(const RunningTimer&) = delete;

private:
    ui::TickTimer& timer_;
};

} // namespace

void TfrmMain::ShowHelp() {
    HelpTicks = 0;
    {
        const RunningTimer running(*Timer);
        TfrmInfo::ShowInfo();
    }
    regainActivation();
    User.MeanTime = nextMeanTime(User.MeanTime, User.Help, HelpTicks);
    User.Help = wrappingIncrement(User.Help);
}

void TfrmMain::TimerTimer() { HelpTicks = wrappingIncrement(HelpTicks); }

void TfrmMain::miAboutClick() {
    ShowHelp();
    ShowUser();
}

void TfrmMain::edNameKeyDown(ui::KeyCode key, Qt::KeyboardModifiers) {
    if (key != ui::VK_F1)
        return;
    ShowHelp();
    ShowUser();
}

void TfrmMain::actAdviceExecute() {
    TfrmAdvice::ShowAdvice();
    regainActivation();
    User.Advise = wrappingIncrement(User.Advise);
    ShowUser();
}

} // namespace vantor

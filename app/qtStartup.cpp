#include "qtStartup.h"

#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

namespace vantor {
namespace {

// Qt's own words (qthread_unix.cpp, qguiapplication.cpp).
constexpr char threadStartFailed[] = "QThread::start: Thread creation error";
constexpr char noPlatform[] = "no Qt platform plugin could be initialized";

QtMessageHandler previousHandler = nullptr;

[[noreturn]] void endStartup(int status, const char* sentence) {
    std::fputs(sentence, stderr);
    std::fflush(stderr);
    // Qt may be about to wait for a thread that never came, or to abort; nothing is saved
    // yet.
    std::_Exit(status);
}

void endOnStartupFailure(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.startsWith(QLatin1String(threadStartFailed))) {
        previousHandler(type, context, message);
        endStartup(threadStartFailedStatus,
                   "Vantor cannot start: the system would not let it start a thread it needs, "
                   "most likely because your limit on processes (ulimit -u) is reached. Close "
                   "some programs and start Vantor again.\n");
    }
    if (type == QtFatalMsg && message.contains(QLatin1String(noPlatform)))
        endStartup(noDisplayStatus,
                   "Vantor cannot start: it could not connect to the display of a graphical "
                   "session.\n");
    previousHandler(type, context, message);
}

} // namespace

QtStartupGuard::QtStartupGuard() { previousHandler = qInstallMessageHandler(endOnStartupFailure); }

QtStartupGuard::~QtStartupGuard() { qInstallMessageHandler(previousHandler); }

} // namespace vantor

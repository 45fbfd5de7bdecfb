#include "threadStarts.h"

#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

namespace vantor {
namespace {

// Qt's own words for a thread that did not start (qthread_unix.cpp).
constexpr char threadStartFailed[] = "QThread::start: Thread creation error";

QtMessageHandler previousHandler = nullptr;

void endOnThreadStartFailure(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.startsWith(QLatin1String(threadStartFailed))) {
        std::fprintf(stderr,
                     "Vantor cannot start: the system would not let it start a thread it needs, "
                     "most likely because your limit on processes (ulimit -u) is reached. Close "
                     "some programs and start Vantor again.\n(%s)\n",
                     qUtf8Printable(message));
        std::fflush(stderr);
        // Qt may be about to wait for the thread that never came; nothing is saved yet.
        std::_Exit(threadStartFailedStatus);
    }
    if (previousHandler)
        previousHandler(type, context, message);
}

} // namespace

ThreadStartGuard::ThreadStartGuard() { previousHandler = qInstallMessageHandler(endOnThreadStartFailure); }

ThreadStartGuard::~ThreadStartGuard() { qInstallMessageHandler(previousHandler); }

} // namespace vantor

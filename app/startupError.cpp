#include "startupError.h"

#include "desktop/errors.h"
#include "desktop/messageBox.h"
#include "uUser.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <dlfcn.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace vantor {
namespace {

// Where the error was raised, relative to the load address of the module holding that
// code, so the figure is the same from run to run. 0 when the place is unknown.
std::uintptr_t raiseOffset(const std::exception& error) {
    const auto* io = dynamic_cast<const EInOutError*>(&error);
    Dl_info module{};
    if (!io || !io->RaiseAddress || !dladdr(io->RaiseAddress, &module))
        return 0;
    return reinterpret_cast<std::uintptr_t>(io->RaiseAddress) -
           reinterpret_cast<std::uintptr_t>(module.dli_fbase);
}

// The launcher explains a failed start by the error's code, which it asks for by naming a
// descriptor in VANTOR_REPORT_FD.
void reportCodeToLauncher(const std::exception& error) {
    const char* named = std::getenv("VANTOR_REPORT_FD");
    const auto* io = dynamic_cast<const EInOutError*>(&error);
    if (!named || !io)
        return;
    int descriptor = -1;
    const char* end = named + std::strlen(named);
    if (const auto [stop, failure] = std::from_chars(named, end, descriptor);
        failure != std::errc() || stop != end || descriptor < 0)
        return;
    const std::string line = std::to_string(io->ErrorCode) + '\n';
    // Nothing is left to do if the launcher is gone: the box still says it all.
    [[maybe_unused]] const ssize_t written = ::write(descriptor, line.data(), line.size());
}

} // namespace

void reportStartupError(const std::exception& error) {
    const QString message = QString::fromUtf8(error.what());
    const QString text =
        QStringLiteral("Exception %1 in module %2 at %3.\r\n%4%5\r\n")
            .arg(QString::fromStdString(ui::errorClassName(error)),
                 QFileInfo(QCoreApplication::applicationFilePath()).fileName(),
                 QStringLiteral("%1").arg(raiseOffset(error) & 0xFFFFFFFFu, 8, 16, QLatin1Char('0')).toUpper(),
                 message, message.endsWith(QLatin1Char('.')) ? QString() : QStringLiteral("."));
    reportCodeToLauncher(error);
    ui::showMessageBox({QStringLiteral("Application Error"), text, ui::MessageIcon::Stop});
}

} // namespace vantor

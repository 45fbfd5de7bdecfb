#include "startupError.h"

#include "errors.h"
#include "messageBox.h"
#include "uUser.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <dlfcn.h>

#include <cstdint>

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

} // namespace

void reportStartupError(const std::exception& error) {
    const QString message = QString::fromUtf8(error.what());
    const QString text =
        QStringLiteral("Exception %1 in module %2 at %3.\r\n%4%5\r\n")
            .arg(QString::fromStdString(ui::errorClassName(error)),
                 QFileInfo(QCoreApplication::applicationFilePath()).fileName(),
                 QStringLiteral("%1").arg(raiseOffset(error) & 0xFFFFFFFFu, 8, 16, QLatin1Char('0')).toUpper(),
                 message, message.endsWith(QLatin1Char('.')) ? QString() : QStringLiteral("."));
    ui::showMessageBox({QStringLiteral("Application Error"), text, ui::MessageIcon::Stop});
}

} // namespace vantor

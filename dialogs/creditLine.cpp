/*
 * Shortens the profile's folder in two steps, first the home prefix to a tilde, then eliding to a
 * pixel width, before the text reaches the label.
 */
#include "creditLine.h"

#include "vantorVersion.h"

#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>

namespace vantor {
namespace {

// The slash in the prefix test keeps sibling folders whole: with home /home/u, /home/u/x becomes
// ~/x but /home/u2 stays.
QString homeAsTilde(const QString& folder, const QString& home) {
    // An empty home would match every absolute path below, turning /srv into ~/srv.
    if (home.isEmpty() || home == QLatin1String("/"))
        return folder;
    if (folder == home)
        return QStringLiteral("~");
    if (folder.startsWith(home + QLatin1Char('/')))
        return QLatin1Char('~') + folder.mid(home.size());
    return folder;
}

// The profile the program uses: Users.txt in the current directory, as an absolute path.
QString currentProfileFile() { return QDir::current().absoluteFilePath(QStringLiteral("Users.txt")); }

} // namespace

QString creditLine(const QString& profileFile, const QString& home, const QFontMetrics& metrics,
                   int width) {
    // Cleaning drops a trailing slash from home, which would defeat both comparisons.
    const QString folder = homeAsTilde(QFileInfo(profileFile).absolutePath(), QDir::cleanPath(home));
    return QStringLiteral("Vantor %1 · profile in\n%2")
        .arg(QStringLiteral(VANTOR_VERSION), metrics.elidedText(folder, Qt::ElideMiddle, width));
}

void showCreditLine(QLabel& label) {
    const QString profile = currentProfileFile();
    // Font and width are read once, so set both before the call; a later resize does not elide
    // again.
    label.setText(creditLine(profile, QDir::homePath(), label.fontMetrics(), label.width()));
    label.setToolTip(profile);
}

} // namespace vantor

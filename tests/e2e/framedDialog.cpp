// A bare fixed-size dialog in one of two frames, for comparing them from outside: "stock",
// the window system's frame (Qt's own where it draws the frames), or "drawn", the frame the
// program's dialogs get there (ui/desktop/drawnFrame.h). It reports on standard output what the
// comparison cannot see on the screen: "shown", then "closed" when the dialog closes.
//
//     framedDialog stock|drawn WIDTH HEIGHT CAPTION

#include "desktop/drawnFrame.h"

#include <QApplication>
#include <QDialog>

#include <cstdio>
#include <cstring>

namespace {

// The flags of the program's dialogs: a minimise box, no maximise box.
constexpr Qt::WindowFlags dialogFlags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                        Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                                        Qt::WindowCloseButtonHint;

void report(const char* what) {
    std::puts(what);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const bool drawn = argc == 5 && std::strcmp(argv[1], "drawn") == 0;
    if (argc != 5 || (!drawn && std::strcmp(argv[1], "stock") != 0)) {
        std::fputs("usage: framedDialog stock|drawn WIDTH HEIGHT CAPTION\n", stderr);
        return 2;
    }
    const QSize client(std::atoi(argv[2]), std::atoi(argv[3]));
    QDialog dialog(nullptr, dialogFlags);
    dialog.setWindowTitle(QString::fromLocal8Bit(argv[4]));
    // The gray of the program's dialogs, which the comparison finds the client area by.
    QPalette gray = dialog.palette();
    gray.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
    dialog.setPalette(gray);
    if (!drawn)
        dialog.setFixedSize(client);
    else if (&vantor::ui::fixedSizeClientArea(dialog, client) == &dialog) {
        std::fputs("framedDialog: the window system draws the frames here\n", stderr);
        return 3;
    }
    QObject::connect(&dialog, &QDialog::finished, [] { report("closed"); });
    dialog.show();
    report("shown");
    return app.exec();
}

// The reference program of the start-up benchmark (see referenceWindow.h).

#include "referenceWindow.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ReferenceWindow window;
    window.show();
    return app.exec();
}

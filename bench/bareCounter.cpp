// bareCounter: the baseline of the pointer benchmark. A bare top-level widget, placed and
// sized like the main window, that only counts the mouse moves it receives: mouse tracking
// on and Qt's move compression off, as in the program. Prints the count when it closes.
//
// usage: bareCounter

#include "mainLayout.h"

#include <QApplication>
#include <QWidget>

#include <cstdio>

namespace {

class MoveCounter : public QWidget {
public:
    MoveCounter() { setMouseTracking(true); }
    long moves() const { return moves_; }

protected:
    void mouseMoveEvent(QMouseEvent*) override { ++moves_; }

private:
    long moves_ = 0;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The X11 platform turns compression on while the application object is being built.
    QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, false);
    MoveCounter counter;
    counter.setWindowTitle(QStringLiteral("bareCounter"));
    const auto& outer = vantor::mainLayout::outerRect;
    counter.setGeometry(outer.left, outer.top, outer.width, outer.height);
    counter.show();
    const int status = app.exec();
    std::printf("moves=%ld\n", counter.moves());
    return status;
}

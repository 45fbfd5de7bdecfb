#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("This is a Test Project for Simple User Modelling"));
    window.show();
    return app.exec();
}

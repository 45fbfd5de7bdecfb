// bareCounter: the yardsticks of the pointer benchmark. A bare top-level widget, placed and
// sized like the main window, that only counts the mouse moves it receives: mouse tracking
// on and Qt's move compression off, as in the program. Prints the count when it closes.
// With --naive-fields it also holds stock line edits where the main window has its eight
// fields and refreshes them the naive way, as a refresh that copies the whole record would:
// all eight texts set on every move, the move count into edMouseMove, the others unchanged.
//
// usage: bareCounter [--naive-fields]

#include "mainLayout.h"

#include <QApplication>
#include <QLineEdit>
#include <QWidget>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

namespace layout = vantor::mainLayout;

class MoveCounter : public QWidget {
public:
    explicit MoveCounter(bool naiveFields) {
        setMouseTracking(true);
        if (naiveFields)
            createFields();
    }
    long moves() const { return moves_; }

protected:
    void mouseMoveEvent(QMouseEvent*) override {
        ++moves_;
        for (QLineEdit* field : fields_)
            field->setText(field == moveField_ ? QString::number(moves_) : field->text());
    }

private:
    void createFields() {
        for (const auto& row : layout::components) {
            const bool readOnly = row.kind == vantor::ui::ControlKind::FigureEdit;
            if (row.kind != vantor::ui::ControlKind::TextEdit && !readOnly)
                continue;
            auto* field = new QLineEdit(this);
            field->setGeometry(row.rect.left, row.rect.top, row.rect.width, row.rect.height);
            field->setReadOnly(readOnly);
            field->setEchoMode(row.settings.masked ? QLineEdit::Password : QLineEdit::Normal);
            field->setText(readOnly ? QStringLiteral("0") : QStringLiteral("ann"));
            if (row.name == "edMouseMove")
                moveField_ = field;
            fields_.push_back(field);
        }
    }

    long moves_ = 0;
    std::vector<QLineEdit*> fields_;
    QLineEdit* moveField_ = nullptr;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The X11 platform turns compression on while the application object is being built.
    QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, false);
    const bool naiveFields = argc > 1 && std::strcmp(argv[1], "--naive-fields") == 0;
    MoveCounter counter(naiveFields);
    counter.setWindowTitle(QStringLiteral("bareCounter"));
    const auto& outer = vantor::mainLayout::outerRect;
    counter.setGeometry(outer.left, outer.top, outer.width, outer.height);
    counter.show();
    const int status = app.exec();
    std::printf("moves=%ld\n", counter.moves());
    return status;
}

// The figure field: a read-only edit that repaints cheaply, yet looks and behaves like a
// stock read-only QLineEdit.

#include "figureField.h"
#include "design.h"

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

using vantor::ui::FigureField;

namespace {

constexpr QSize fieldSize{121, 21};

// A stock read-only edit and a figure field side by side on a plain background, as the
// main window places its fields.
struct SideBySide {
    QWidget window;
    QLineEdit* stock = new QLineEdit(&window);
    FigureField* figure = new FigureField(&window);
    QPushButton* elsewhere = new QPushButton(&window); // holds the focus when no field does

    SideBySide() {
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, palette.color(QPalette::Button));
        window.setPalette(palette);
        window.setAutoFillBackground(true);
        window.resize(2 * fieldSize.width() + 30, fieldSize.height() + 20);
        elsewhere->setFocus();
        stock->setReadOnly(true);
        stock->setGeometry(QRect(QPoint(10, 10), fieldSize));
        figure->setGeometry(QRect(QPoint(20 + fieldSize.width(), 10), fieldSize));
        elsewhere->setGeometry(0, fieldSize.height() + 12, 20, 8);
    }

    // What the screen shows, read back from the window's backing store once painted: a
    // widget's grab() would paint the background under a field that claims to cover it.
    QImage shown(QWidget* field) {
        QCoreApplication::processEvents();
        const QImage screen =
            QGuiApplication::primaryScreen()->grabWindow(window.winId()).toImage();
        return screen.copy(field->geometry()).convertToFormat(QImage::Format_RGB32);
    }
};

} // namespace

class FigureFieldTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void looksLikeAStockEdit_data();
    void looksLikeAStockEdit();
    void showsTheFigureInDecimal_data();
    void showsTheFigureInDecimal();
    void anUnchangedFigureLeavesTheFieldAlone();
    void aTextSetBehindItsBackIsReplaced();
    void readsAsAReadOnlyText();
};

void FigureFieldTest::looksLikeAStockEdit_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("focused");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<int>("fontPixels"); // 0: the application's font
    QTest::newRow("figure") << "12345" << false << false << 0;
    QTest::newRow("figure in the window's font") << "12345" << false << false << 11;
    QTest::newRow("negative figure") << "-2147483648" << false << false << 11;
    QTest::newRow("wider than the field") << QString(30, QLatin1Char('8')) << false << false << 11;
    QTest::newRow("large font") << "-17" << false << false << 19;
    QTest::newRow("focused") << "7" << true << false << 11;
    QTest::newRow("focused with the text selected") << "2026" << true << true << 11;
}

void FigureFieldTest::looksLikeAStockEdit() {
    QFETCH(QString, text);
    QFETCH(bool, focused);
    QFETCH(bool, selected);
    QFETCH(int, fontPixels);
    SideBySide fields;
    if (fontPixels)
        fields.window.setFont(vantor::ui::designFont(QStringLiteral("MS Sans Serif"), fontPixels));
    fields.window.show();
    QVERIFY(QTest::qWaitForWindowActive(&fields.window));
    for (QLineEdit* field : {fields.stock, static_cast<QLineEdit*>(fields.figure)}) {
        field->setText(text);
        if (selected)
            field->selectAll();
    }
    // Each shown in turn with the focus, as a user would see it.
    QImage looks[2];
    for (int i = 0; i < 2; ++i) {
        QLineEdit* field = i == 0 ? fields.stock : fields.figure;
        if (focused) {
            field->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(field->hasFocus());
        }
        looks[i] = fields.shown(field);
    }
    const QImage& stock = looks[0];
    const QImage& figure = looks[1];
    QCOMPARE(figure, stock);
}

void FigureFieldTest::showsTheFigureInDecimal_data() {
    QTest::addColumn<int>("figure");
    QTest::addColumn<QString>("shown");
    QTest::newRow("zero") << 0 << "0";
    QTest::newRow("positive") << 42 << "42";
    QTest::newRow("negative") << -17 << "-17";
    QTest::newRow("largest") << 2147483647 << "2147483647";
    QTest::newRow("smallest") << int(-2147483647 - 1) << "-2147483648";
}

void FigureFieldTest::showsTheFigureInDecimal() {
    QFETCH(int, figure);
    QFETCH(QString, shown);
    FigureField field;
    field.showFigure(figure);
    QCOMPARE(field.text(), shown);
    QVERIFY(field.isReadOnly());
}

void FigureFieldTest::anUnchangedFigureLeavesTheFieldAlone() {
    FigureField field;
    field.showFigure(5);
    field.selectAll();
    const QSignalSpy changes(&field, &QLineEdit::textChanged);
    field.showFigure(5);
    QCOMPARE(changes.count(), 0);
    QCOMPARE(field.selectedText(), QStringLiteral("5")); // a user's selection survives
    field.showFigure(6);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(field.text(), QStringLiteral("6"));
}

void FigureFieldTest::aTextSetBehindItsBackIsReplaced() {
    FigureField field;
    field.showFigure(5);
    field.setText(QStringLiteral("something else"));
    field.showFigure(5);
    QCOMPARE(field.text(), QStringLiteral("5"));
}

void FigureFieldTest::readsAsAReadOnlyText() {
    FigureField field;
    field.showFigure(1234);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&field);
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), QAccessible::EditableText);
    QVERIFY(accessible->state().readOnly);
    QCOMPARE(accessible->text(QAccessible::Value), QStringLiteral("1234"));
    QVERIFY(accessible->textInterface());
    QCOMPARE(accessible->textInterface()->text(0, 4), QStringLiteral("1234"));
    QCOMPARE(field.focusPolicy(), QLineEdit().focusPolicy());
}

QTEST_MAIN(FigureFieldTest)
#include "figureFieldTest.moc"

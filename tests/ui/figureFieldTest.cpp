// The figure field: a widget of our own that repaints cheaply, yet looks and behaves like a
// stock read-only QLineEdit showing the same text. Every case does the same to both and
// compares what the user would see.

#include "fields/figureField.h"
#include "forms/accessibility.h"
#include "forms/design.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScreen>
#include <QTest>

using vantor::ui::FigureField;

namespace {

// The usual size of both fields; cases that vary the size call place() with their own.
constexpr QSize fieldSize{121, 21};

// Counts the keys a field passes on to its window.
class KeysPassedOn : public QObject {
public:
    int count = 0;

protected:
    // Installed on the window, not on the fields: Qt offers a key press that a widget ignores to
    // its parent, so what arrives here is what the focused field did not accept.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress)
            ++count;
        // The event goes on its way, so counting changes nothing in how the key acts.
        return false;
    }
};

// A stock read-only edit and a figure field side by side on a plain background, as the
// main window places its fields.
struct SideBySide {
    // Parent of the three widgets below, which are deleted with it.
    QWidget window;
    QLineEdit* stock = new QLineEdit(&window);
    FigureField* figure = new FigureField(&window);
    QPushButton* elsewhere = new QPushButton(&window); // holds the focus when no field does
    KeysPassedOn passedOn;

    SideBySide() {
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, palette.color(QPalette::Button));
        window.setPalette(palette);
        window.setAutoFillBackground(true);
        window.installEventFilter(&passedOn);
        // Without this the window would give the focus to the first widget in its tab chain as it
        // becomes active, and one field would be drawn focused while the other is not.
        elsewhere->setFocus();
        stock->setReadOnly(true);
        place(fieldSize);
    }

    // Both fields of this size, clear of each other and of the button.
    void place(QSize size) {
        // For the usual 121 x 21 the window is 272 x 41: the fields start at x 10 and 141, with 10
        // px around and between them, and the button lies at y 33, 2 px below their lower edge.
        window.resize(2 * size.width() + 30, size.height() + 20);
        stock->setGeometry(QRect(QPoint(10, 10), size));
        figure->setGeometry(QRect(QPoint(20 + size.width(), 10), size));
        elsewhere->setGeometry(0, size.height() + 12, 20, 8);
    }

    // Gives both fields the same figure before the window appears, so the first painting already
    // holds it.
    void show(int figureShown) {
        stock->setText(QString::number(figureShown));
        figure->showFigure(figureShown);
        window.show();
        // Without a window manager an X server makes no window active.
        window.activateWindow();
        if (!QTest::qWaitForWindowExposed(&window))
            qFatal("the window was not shown");
    }

    // 0 is the stock edit and 1 the figure field. The loops of the cases follow this numbering,
    // and their results at [0] are the expected ones.
    QWidget* field(int i) const { return i == 0 ? static_cast<QWidget*>(stock) : figure; }

    // What the screen shows, read back from the window's backing store once painted: a
    // widget's grab() would repaint the whole field, not show what a change left there.
    // The offscreen screen keeps no device pixels, though, so at another ratio the window
    // is painted afresh, in device pixels.
    QImage shown(QWidget* field) {
        // Delivers the paint events still waiting. Until then the backing store holds the look
        // from before the last change.
        QCoreApplication::processEvents();
        const qreal ratio = window.devicePixelRatio();
        const QImage screen = ratio == 1 ? QGuiApplication::primaryScreen()->grabWindow(window.winId()).toImage()
                                         : window.grab().toImage();
        // The geometry is in logical pixels and the picture in device pixels, hence the factor.
        // Both pictures are brought to one format so that comparing them compares colours alone.
        const QRect at = field->geometry();
        return screen.copy(QRect(at.topLeft() * ratio, at.size() * ratio)).convertToFormat(QImage::Format_RGB32);
    }

    // The caret and selection of each, as [cursor, selected text].
    QString stateOf(int i) const {
        // The caret tells the direction of a selection: in "-40917", characters 2 to 5 give "5
        // [091]" when selected forwards and "2 [091]" when selected backwards.
        if (i == 0)
            return QStringLiteral("%1 [%2]").arg(stock->cursorPosition()).arg(stock->selectedText());
        return QStringLiteral("%1 [%2]").arg(figure->cursorPosition()).arg(figure->selectedText());
    }
};

// About where a field of this font and size puts the caret before a character; both
// fields are given the same points.
int xBefore(const QWidget& field, const QString& text, int position) {
    // A position past the end counts as the end, since left() then returns the whole text;
    // position 0 gives x 5.
    return 3 + 2 + QFontMetrics(field.font()).horizontalAdvance(text.left(position));
}

// Where two pictures of one size differ, as rows of '.' and 'X', for a failure's message.
QString differences(const QImage& shown, const QImage& expected) {
    // Pixels are compared by coordinate, so pictures of different sizes must be turned away first.
    if (shown.size() != expected.size())
        return QStringLiteral("sizes differ");
    QString map = QStringLiteral("the pixels marked X differ:");
    for (int y = 0; y < shown.height(); ++y) {
        map += QLatin1Char('\n');
        for (int x = 0; x < shown.width(); ++x)
            map += shown.pixel(x, y) == expected.pixel(x, y) ? QLatin1Char('.') : QLatin1Char('X');
    }
    // One line for each row of pixels, so the map can be read as a picture in the test's output.
    return map;
}

// The next figure of a random sequence, drawn as counting makes them: mostly small steps,
// often one that starts with the one before or is its start (a digit more or fewer),
// sometimes a sign change or any figure at all.
int nextFigure(QRandomGenerator& random, int figure) {
    // Worked out in 64 bits, because 2147483647 * 10 and the negation of -2147483648 do not fit an
    // int. The clamp at the end brings them back into range.
    const qint64 wide = figure;
    qint64 next = wide;
    switch (random.bounded(8)) {
    case 0:
    case 1:
        // The upper bound is exclusive, so the step is -3 to 3, and 0, the same figure again, is
        // among them.
        next = wide + random.bounded(-3, 4);
        break;
    case 2:
        // Appends a digit to a positive figure: 12 and 5 give 125. For a negative one the digit
        // counts towards zero: -12 and 5 give -115.
        next = wide * 10 + random.bounded(10);
        break;
    case 3:
        // Drops the last digit, and rounds towards zero: -17 becomes -1, and 7 becomes 0.
        next = wide / 10;
        break;
    case 4:
        next = -wide;
        break;
    case 5:
        next = random.bounded(-1000, 1000);
        break;
    default:
        // Two draws in eight end here, with any 32-bit value.
        next = static_cast<qint32>(random.generate());
    }
    return static_cast<int>(std::clamp<qint64>(next, std::numeric_limits<qint32>::min(),
                                               std::numeric_limits<qint32>::max()));
}

// For failure messages: what a field shows can depend on the figures before, so the whole sequence
// is needed to repeat a failure.
QString listed(const QList<int>& figures) {
    QStringList texts;
    for (int figure : figures)
        texts << QString::number(figure);
    return texts.join(QLatin1String(", "));
}

} // namespace

class FigureFieldTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QTest runs this once before the cases, so the accessible interface that readsAsAReadOnlyText
    // asks for is created after the installation.
    void initTestCase() { vantor::ui::installAccessibility(); }
    void looksLikeAStockEdit_data();
    void looksLikeAStockEdit();
    void followsANewPalette();
    void tallFontsRepaintAsAStockEdit_data();
    void tallFontsRepaintAsAStockEdit();
    void randomChangesLookAsInAStockEdit_data();
    void randomChangesLookAsInAStockEdit();
    void scrollsAsAStockEditAtEveryWidth_data();
    void scrollsAsAStockEditAtEveryWidth();
    void showsTheFigureInDecimal_data();
    void showsTheFigureInDecimal();
    void aNewFigureClearsTheSelection();
    void keysActAsInAStockEdit_data();
    void keysActAsInAStockEdit();
    void mouseSelectsAsInAStockEdit_data();
    void mouseSelectsAsInAStockEdit();
    void focusSelectsAsInAStockEdit();
    void copiesTheSelection();
    void contextMenuCopiesTheSelection_data();
    void contextMenuCopiesTheSelection();
    void selectingOffersTheSelectionNotTheClipboard_data();
    void selectingOffersTheSelectionNotTheClipboard();
    void offersWhatAStockEditOffers();
    void readsAsAReadOnlyText();
};

void FigureFieldTest::looksLikeAStockEdit_data() {
    QTest::addColumn<int>("before");  // shown and painted first
    QTest::addColumn<QList<int>>("figures"); // then shown in turn, the screen repainted after the last
    QTest::addColumn<bool>("focused");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<int>("fontPixels"); // 0: the application's font
    QTest::newRow("figure") << 0 << QList<int>{12345} << false << false << 0;
    QTest::newRow("figure in the window's font") << 0 << QList<int>{12345} << false << false << 11;
    // Written as a subtraction because 2147483648 alone does not fit an int, so its negation would
    // not be an int literal.
    QTest::newRow("smallest figure") << 0 << QList<int>{int(-2147483647 - 1)} << false << false << 11;
    QTest::newRow("kerned pairs") << 0 << QList<int>{-1111} << false << false << 11;
    QTest::newRow("kerned pairs, application font") << 0 << QList<int>{11711} << false << false << 0;
    QTest::newRow("wider than the field") << 0 << QList<int>{2147483647} << false << false << 30;
    QTest::newRow("large font") << 0 << QList<int>{-17} << false << false << 19;
    QTest::newRow("focused") << 0 << QList<int>{7} << true << false << 11;
    QTest::newRow("focused with the text selected") << 0 << QList<int>{2026} << true << true << 11;
    // What a change repaints, and only that, must come out as a whole repaint would.
    QTest::newRow("last digit changed") << 1234 << QList<int>{1235} << false << false << 11;
    // Three of the four digits change with a step of one, so the changed part starts at the second
    // digit.
    QTest::newRow("digits carried") << 1299 << QList<int>{1300} << false << false << 11;
    QTest::newRow("one digit more") << 999 << QList<int>{1000} << false << false << 11;
    QTest::newRow("one digit fewer") << 1000 << QList<int>{999} << false << false << 11;
    // The sign pushes the digit to the right, so the old digit's place has to be repainted along
    // with the new one.
    QTest::newRow("sign gained") << 1 << QList<int>{-1} << false << false << 11;
    QTest::newRow("wider font, kerned change") << 110 << QList<int>{111} << false << false << 19;
    QTest::newRow("change while focused") << 41 << QList<int>{42} << true << false << 11;
    QTest::newRow("change clears the selection") << 41 << QList<int>{42} << true << true << 11;
    QTest::newRow("change to a wider figure than fits") << 7 << QList<int>{2147483647} << false << false << 30;
    // The screen still shows 1299 when 1311 is drawn. The last step, 1301 to 1311, alters one
    // digit, but three differ from what is on the screen: the parts to repaint must add up over
    // the steps.
    QTest::newRow("changes faster than the screen") << 1299 << QList<int>{1300, 1301, 1311} << false << false << 11;
    // The screen has four digits and the last figure three, so the place of the fourth must be
    // cleared although the step before had filled it again.
    QTest::newRow("changes faster than the screen, shorter") << 1000 << QList<int>{999, 1000, 998} << false << false << 11;
    // The first step changes the last digit and the second the first one, so the part to repaint
    // has to grow to the left and still keep its right end.
    QTest::newRow("changes faster than the screen, further left") << 1234 << QList<int>{1235, 2235} << false << false << 11;
}

void FigureFieldTest::looksLikeAStockEdit() {
    QFETCH(int, before);
    QFETCH(QList<int>, figures);
    QFETCH(bool, focused);
    QFETCH(bool, selected);
    QFETCH(int, fontPixels);
    SideBySide fields;
    // Set on the window before it is shown, so both fields inherit the same font; 0 leaves the
    // application's.
    if (fontPixels)
        fields.window.setFont(vantor::ui::designFont(QStringLiteral("MS Sans Serif"), fontPixels));
    fields.show(before);
    if (selected) {
        fields.stock->selectAll();
        fields.figure->selectAll();
    }
    // Each shown in turn with the focus, as a user would see it.
    QImage looks[2];
    // Only one widget can hold the focus, so each field is focused, changed and pictured before
    // the next has its turn.
    for (int i = 0; i < 2; ++i) {
        QWidget* field = fields.field(i);
        if (focused) {
            // Focus by the mouse leaves the selection as it is, whereas focus by Tab would select
            // the whole text and hide the difference between the focused rows.
            field->setFocus(Qt::MouseFocusReason);
            QTRY_VERIFY(field->hasFocus());
        }
        // The picture is dropped: the call is there to get `before` painted, so that the figures
        // after it are drawn as changes to a field already on the screen.
        fields.shown(field);
        // No events are processed between the figures, so their repaints fall together into one.
        for (int shown : figures) {
            if (i == 0)
                fields.stock->setText(QString::number(shown));
            else
                fields.figure->showFigure(shown);
        }
        looks[i] = fields.shown(field);
    }
    QVERIFY2(looks[1] == looks[0], qPrintable(differences(looks[1], looks[0])));
}

// Figures kept drawn in one colour must not come back in it.
void FigureFieldTest::followsANewPalette() {
    SideBySide fields;
    fields.show(1234);
    // Paints the figure in the old colours first, so that anything the field keeps from drawing it
    // is in those colours.
    fields.shown(fields.figure);
    QPalette red = fields.window.palette();
    red.setColor(QPalette::Text, Qt::red);
    red.setColor(QPalette::Base, Qt::yellow);
    QImage looks[2];
    for (int i = 0; i < 2; ++i) {
        // Changed on the field itself after it has been painted. The next figure, 1235, shares
        // three digits with 1234, and these are the ones that could return in the old colour.
        fields.field(i)->setPalette(red);
        if (i == 0)
            fields.stock->setText(QStringLiteral("1235"));
        else
            fields.figure->showFigure(1235);
        looks[i] = fields.shown(fields.field(i));
    }
    QVERIFY2(looks[1] == looks[0], qPrintable(differences(looks[1], looks[0])));
}

// Sequences of figures as the counters show them, at font sizes from small to taller than
// the field, in fields from far too narrow for the longest figures (which then scroll, as
// far as what was shown before has them scrolled) to wide enough for all: after every
// figure, what the screen shows of the field (only its changed part repainted) is what a
// stock edit shows.
// Where a font's digits reach into the rows at the edge of the panel's plain inside, a new
// figure repaints those rows too: at every size from one that fills the field's height to
// one that overflows it, in the families a desktop offers.
void FigureFieldTest::tallFontsRepaintAsAStockEdit_data() {
    QTest::addColumn<QString>("family");
    // Qt substitutes another font for a family that is not installed. Both fields then get the
    // same substitute, so the comparison still holds.
    for (const char* family : {"Liberation Sans", "Liberation Serif", "Liberation Mono", "DejaVu Sans",
                               "DejaVu Serif", "DejaVu Sans Mono"})
        QTest::newRow(family) << QString::fromLatin1(family);
}

void FigureFieldTest::tallFontsRepaintAsAStockEdit() {
    QFETCH(QString, family);
    // 17 heights with 13 font sizes each make 221 pairs of fields for a family. A field 14 px high
    // meets fonts of 10 to 22 px.
    for (int height = 14; height <= 30; ++height)
        for (int fontPixels = height - 4; fontPixels <= height + 8; ++fontPixels) {
            QFont font(family);
            font.setPixelSize(fontPixels);
            SideBySide fields;
            fields.window.setFont(font);
            fields.place(QSize(fieldSize.width(), height));
            // Painted by the first call of shown() below only after the first new figure is set,
            // while the figures that follow change what is already on the screen.
            fields.show(0);
            // The sequence swaps a digit for a narrower shape, adds one, takes one away and gains
            // a sign, so ink left at the edge rows by the figure before would show.
            for (int figure : {8, 1, 48, 7, -1}) {
                fields.stock->setText(QString::number(figure));
                fields.figure->showFigure(figure);
                const QImage stock = fields.shown(fields.stock);
                const QImage shown = fields.shown(fields.figure);
                // An explicit test instead of QVERIFY2, so that the map and the message are built
                // for a mismatch alone and not for each of the many comparisons.
                if (shown != stock)
                    QFAIL(qPrintable(QStringLiteral("%1 px font, %2 px high field, at %3: %4")
                                         .arg(fontPixels)
                                         .arg(height)
                                         .arg(figure)
                                         .arg(differences(shown, stock))));
            }
        }
}

void FigureFieldTest::randomChangesLookAsInAStockEdit_data() {
    QTest::addColumn<quint32>("seed");
    // The seeds are fixed, so a row that fails draws the same sizes and figures when it is run
    // again.
    for (quint32 seed = 1; seed <= 12; ++seed)
        QTest::addRow("seed %u", seed) << seed;
}

void FigureFieldTest::randomChangesLookAsInAStockEdit() {
    QFETCH(quint32, seed);
    QRandomGenerator random(seed);
    for (int trial = 0; trial < 24; ++trial) {
        // The upper bound is exclusive here as well: fonts of 7 to 33 px, and below fields 12 to
        // 31 px high.
        const int fontPixels = random.bounded(7, 34);
        const QFont font = vantor::ui::designFont(QStringLiteral("MS Sans Serif"), fontPixels);
        const QFontMetrics metrics(font);
        // The smallest int has the longest text, 11 characters with its sign. Two more of the
        // font's widest characters leave room for the field's own margins.
        const int widest = metrics.horizontalAdvance(QStringLiteral("-2147483648")) + 2 * metrics.maxWidth();
        // From a third of that width, where long figures must scroll, to 19 px beyond it, where
        // all fit.
        const QSize size(random.bounded(widest / 3, widest + 20), random.bounded(12, 32));
        SideBySide fields;
        fields.window.setFont(font);
        fields.place(size);
        // The list keeps the whole history of the trial: its last entry is both the figure shown
        // and the start for the next.
        QList<int> figures{nextFigure(random, 0)};
        fields.show(figures.last());
        for (int step = 0; step < 12; ++step) {
            figures << nextFigure(random, figures.last());
            fields.stock->setText(QString::number(figures.last()));
            fields.figure->showFigure(figures.last());
            const QImage stock = fields.shown(fields.stock);
            const QImage figure = fields.shown(fields.figure);
            if (figure != stock)
                QFAIL(qPrintable(QStringLiteral("%1 px font, %2 x %3 field, figures %4: %5")
                                     .arg(fontPixels)
                                     .arg(size.width())
                                     .arg(size.height())
                                     .arg(listed(figures), differences(figure, stock))));
        }
    }
}

// At one width a figure is one pixel too wide to fit and is scrolled to show the caret
// at its end; at the next it fits and is not.
void FigureFieldTest::scrollsAsAStockEditAtEveryWidth_data() {
    QTest::addColumn<int>("figure");
    QTest::addColumn<int>("fontPixels");
    QTest::newRow("largest figure") << 2147483647 << 11;
    // The same limit of int literals as above makes this a subtraction.
    QTest::newRow("smallest figure") << int(-2147483647 - 1) << 11;
    QTest::newRow("kerned pairs") << -1111 << 11;
    QTest::newRow("application font") << 2147483647 << 0;
    QTest::newRow("large font") << -404 << 23;
}

void FigureFieldTest::scrollsAsAStockEditAtEveryWidth() {
    QFETCH(int, figure);
    QFETCH(int, fontPixels);
    // 0 stands for the application's font, which a default QFont has.
    const QFont font = fontPixels ? vantor::ui::designFont(QStringLiteral("MS Sans Serif"), fontPixels) : QFont();
    const int natural = QFontMetrics(font).horizontalAdvance(QString::number(figure));
    // 29 widths around the text's own. The field's margins need some pixels too, so the change
    // from scrolled to fitting falls above the natural width, which is why the range reaches
    // further up than down.
    for (int width = natural - 4; width <= natural + 24; ++width) {
        // A new pair for every width, so that no scroll position is carried over from the width
        // before.
        SideBySide fields;
        fields.window.setFont(font);
        fields.place(QSize(width, fieldSize.height()));
        fields.show(figure);
        const QImage stock = fields.shown(fields.stock);
        const QImage shown = fields.shown(fields.figure);
        QVERIFY2(shown == stock, qPrintable(QStringLiteral("%1 px wide: %2").arg(width).arg(differences(shown, stock))));
    }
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
    // No window is shown here: the text has to be right without any painting.
    field.showFigure(figure);
    QCOMPARE(field.text(), shown);
    // Read by name through the property system as well, where a QLineEdit has properties of these
    // names.
    QCOMPARE(field.property("text").toString(), shown);
    QVERIFY(field.property("readOnly").toBool());
}

void FigureFieldTest::aNewFigureClearsTheSelection() {
    FigureField field;
    field.showFigure(5);
    field.selectAll();
    // The same figure again is no change, so the selection made above must stay.
    field.showFigure(5);
    QCOMPARE(field.selectedText(), QStringLiteral("5")); // a user's selection survives
    field.showFigure(16);
    QVERIFY(!field.hasSelectedText());
    // The caret goes to the end of the new text, after the two characters of 16.
    QCOMPARE(field.cursorPosition(), 2);
}

// Each row starts with the caret at `cursor`, and the text selected from `anchor` when it
// differs, and presses one key.
void FigureFieldTest::keysActAsInAStockEdit_data() {
    QTest::addColumn<int>("cursor");
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    // Plain ints, because the test table has int columns; keysActAsInAStockEdit turns them back
    // into Qt's types.
    const int none = Qt::NoModifier, shift = Qt::ShiftModifier, ctrl = Qt::ControlModifier;
    // Keys that would edit, paste or undo are included although the text is read-only: the two
    // fields must also agree on which of them they accept and which they pass on to the window.
    const struct {
        const char* name;
        int key, modifiers;
    } keys[] = {
        {"Left", Qt::Key_Left, none},           {"Right", Qt::Key_Right, none},
        {"Shift+Left", Qt::Key_Left, shift},    {"Shift+Right", Qt::Key_Right, shift},
        {"Ctrl+Left", Qt::Key_Left, ctrl},      {"Ctrl+Right", Qt::Key_Right, ctrl},
        {"Ctrl+Shift+Left", Qt::Key_Left, ctrl | shift},
        {"Ctrl+Shift+Right", Qt::Key_Right, ctrl | shift},
        {"Home", Qt::Key_Home, none},           {"End", Qt::Key_End, none},
        {"Shift+Home", Qt::Key_Home, shift},    {"Shift+End", Qt::Key_End, shift},
        {"Ctrl+Home", Qt::Key_Home, ctrl},      {"Ctrl+Shift+End", Qt::Key_End, ctrl | shift},
        {"Up", Qt::Key_Up, none},               {"Down", Qt::Key_Down, none},
        {"Ctrl+A", Qt::Key_A, ctrl},            {"Ctrl+C", Qt::Key_C, ctrl},
        {"a letter", Qt::Key_7, none},          {"Delete", Qt::Key_Delete, none},
        {"Backspace", Qt::Key_Backspace, none}, {"Return", Qt::Key_Return, none},
        {"Escape", Qt::Key_Escape, none},       {"F1", Qt::Key_F1, none},
        {"Ctrl+V", Qt::Key_V, ctrl},            {"Ctrl+X", Qt::Key_X, ctrl},
        {"Ctrl+Z", Qt::Key_Z, ctrl},            {"Ctrl+Shift+Z", Qt::Key_Z, ctrl | shift},
        {"Ctrl+Y", Qt::Key_Y, ctrl},            {"Ctrl+Backspace", Qt::Key_Backspace, ctrl},
        {"Ctrl+Delete", Qt::Key_Delete, ctrl},  {"Shift+Delete", Qt::Key_Delete, shift},
        {"Ctrl+K", Qt::Key_K, ctrl},            {"Ctrl+U", Qt::Key_U, ctrl},
        {"Shift+Insert", Qt::Key_Insert, shift}, {"Ctrl+Insert", Qt::Key_Insert, ctrl},
        {"Alt+Left", Qt::Key_Left, Qt::AltModifier}, {"Tab", Qt::Key_Tab, none},
    };
    // Positions in "-40917", which has six characters: 1 is between sign and digits, 6 is the end.
    // With 5 and 2 the characters "091" are selected, and the order of the two numbers says at
    // which end the caret is.
    const struct {
        const char* name;
        int cursor, anchor;
    } starts[] = {{"at the start", 0, 0}, {"after the sign", 1, 1}, {"in the digits", 3, 3},
                  {"at the end", 6, 6}, {"digits selected forwards", 5, 2},
                  {"digits selected backwards", 2, 5}};
    // Every key is pressed from every start: 38 keys and 6 starts make 228 rows.
    for (const auto& key : keys)
        for (const auto& start : starts)
            QTest::addRow("%s, %s", key.name, start.name)
                << start.cursor << start.anchor << key.key << key.modifiers;
}

void FigureFieldTest::keysActAsInAStockEdit() {
    QFETCH(int, cursor);
    QFETCH(int, anchor);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    SideBySide fields;
    fields.show(-40917);
    QString after[2];
    int passedOn[2];
    for (int i = 0; i < 2; ++i) {
        QWidget* field = fields.field(i);
        field->setFocus();
        // The length is negative for a backward selection: cursor 2 and anchor 5 give -3, which
        // leaves the caret at 2. Length 0 selects nothing and just places the caret.
        if (i == 0)
            fields.stock->setSelection(anchor, cursor - anchor);
        else
            fields.figure->setSelection(anchor, cursor - anchor);
        // Both fields share one counter, so without this the figure field's count would include
        // the keys the stock edit passed on.
        fields.passedOn.count = 0;
        QTest::keyClick(field, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        after[i] = fields.stateOf(i);
        passedOn[i] = fields.passedOn.count;
    }
    QCOMPARE(after[1], after[0]);
    // Passing a key on matters as much as acting on it: a key the field keeps does not reach its
    // window.
    QCOMPARE(passedOn[1], passedOn[0]);
}

void FigureFieldTest::mouseSelectsAsInAStockEdit_data() {
    QTest::addColumn<QString>("gesture");
    QTest::addColumn<int>("from"); // before this character of "-40917"
    QTest::addColumn<int>("to");
    QTest::newRow("click") << "click" << 3 << 3;
    // Positions above 6 stand for points to the right of the text: 9 is three places past the end,
    // 60 px further on.
    QTest::newRow("click past the end") << "click" << 9 << 9;
    QTest::newRow("click, then Shift+click") << "shift-click" << 1 << 4;
    QTest::newRow("drag forwards") << "drag" << 1 << 5;
    QTest::newRow("drag backwards") << "drag" << 5 << 2;
    QTest::newRow("drag past the end") << "drag" << 2 << 12;
    QTest::newRow("double click on digits") << "double-click" << 3 << 3;
    QTest::newRow("double click on the sign") << "double-click" << 0 << 0;
    QTest::newRow("double click past the end") << "double-click" << 9 << 9;
    QTest::newRow("triple click") << "triple-click" << 3 << 3;
    // Here `from` is where the caret is put first; the right button is then pressed two characters
    // further on.
    QTest::newRow("right click keeps the caret") << "right-click" << 2 << 2;
}

void FigureFieldTest::mouseSelectsAsInAStockEdit() {
    QFETCH(QString, gesture);
    QFETCH(int, from);
    QFETCH(int, to);
    SideBySide fields;
    fields.show(-40917);
    const QString text = QStringLiteral("-40917");
    QString after[2];
    for (int i = 0; i < 2; ++i) {
        QWidget* field = fields.field(i);
        // A few pixels into the character, clear of where the caret would change sides.
        const int size = static_cast<int>(text.size());
        // Within the text the point is 1 px into the character; beyond it, each further position
        // adds 20 px. The x comes from this field's own font.
        const auto at = [&](int position) {
            return QPoint(xBefore(*field, text, std::min(position, size)) +
                              (position > size ? 20 * (position - size) : 1),
                          fieldSize.height() / 2);
        };
        // Gives the field the focus and puts the caret at the end, so that each gesture begins
        // from the same state in both fields.
        QTest::mouseClick(field, Qt::LeftButton, {}, at(size));
        if (gesture == "click") {
            QTest::mouseClick(field, Qt::LeftButton, {}, at(from));
        } else if (gesture == "shift-click") {
            QTest::mouseClick(field, Qt::LeftButton, {}, at(from));
            QTest::mouseClick(field, Qt::LeftButton, Qt::ShiftModifier, at(to));
        } else if (gesture == "drag") {
            QTest::mousePress(field, Qt::LeftButton, {}, at(from));
            // A point on the way, as a real drag has: from 5 to 2 it passes 3 (7 / 2, rounded
            // down).
            QTest::mouseMove(field, at((from + to) / 2));
            QTest::mouseMove(field, at(to));
            QTest::mouseRelease(field, Qt::LeftButton, {}, at(to));
        } else if (gesture == "double-click" || gesture == "triple-click") {
            QTest::mouseDClick(field, Qt::LeftButton, {}, at(from));
            // The third click follows the double click at the same point.
            if (gesture == "triple-click")
                QTest::mouseClick(field, Qt::LeftButton, {}, at(from));
        } else if (gesture == "right-click") {
            QTest::mouseClick(field, Qt::LeftButton, {}, at(from));
            // Away from the caret on purpose: it stands at 2 and the press is at 4, so a caret
            // that followed the right button would show in the state.
            QTest::mousePress(field, Qt::RightButton, {}, at(to + 2));
            // The press may have opened a context menu. It is closed before the release, and the
            // active popup is asked for anew after each close until there is none.
            for (QWidget* popup = QApplication::activePopupWidget(); popup; popup = QApplication::activePopupWidget())
                popup->close();
            QTest::mouseRelease(field, Qt::RightButton, {}, at(to + 2));
        }
        after[i] = fields.stateOf(i);
    }
    QCOMPARE(after[1], after[0]);
}

void FigureFieldTest::focusSelectsAsInAStockEdit() {
    SideBySide fields;
    fields.show(2026);
    QString after[2];
    for (int i = 0; i < 2; ++i) {
        QWidget* field = fields.field(i);
        // Three states are strung together for each field: focused by Tab, left again, and focused
        // by the mouse.
        field->setFocus(Qt::TabFocusReason);
        after[i] = fields.stateOf(i);
        fields.elsewhere->setFocus(Qt::TabFocusReason);
        after[i] += QLatin1Char(' ') + fields.stateOf(i);
        field->setFocus(Qt::MouseFocusReason);
        after[i] += QLatin1Char(' ') + fields.stateOf(i);
    }
    QCOMPARE(after[1], after[0]);
    // Also compared with a fixed text: Tab selects everything with the caret at the end, leaving
    // clears the selection, and the mouse's focus selects nothing.
    QCOMPARE(after[1], QStringLiteral("4 [2026] 4 [] 4 []"));
}

void FigureFieldTest::copiesTheSelection() {
    SideBySide fields;
    fields.show(-40917);
    fields.figure->setFocus();
    // A known content, so that a copy of nothing that emptied or replaced the clipboard would be
    // noticed.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::keyClick(fields.figure, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before")); // nothing selected
    // Three characters from position 1 of "-40917" are "409".
    fields.figure->setSelection(1, 3);
    QTest::keyClick(fields.figure, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("409"));
    fields.figure->setSelection(0, 2);
    QMenu* menu = fields.figure->createStandardContextMenu();
    // Copy is the menu's first action. It is triggered without opening the menu, so this checks
    // the action itself, and contextMenuCopiesTheSelection the way through the screen.
    menu->actions().constFirst()->trigger();
    delete menu;
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("-4"));
}

void FigureFieldTest::contextMenuCopiesTheSelection_data() {
    QTest::addColumn<int>("reason");
    QTest::newRow("from the mouse") << int(QContextMenuEvent::Mouse);
    QTest::newRow("from the keyboard") << int(QContextMenuEvent::Keyboard);
}

// The menu takes the focus when it opens: the selection must stay for its Copy to copy.
void FigureFieldTest::contextMenuCopiesTheSelection() {
    QFETCH(int, reason);
    SideBySide fields;
    fields.show(-40917);
    QString copied[2];
    for (int i = 0; i < 2; ++i) {
        QWidget* field = fields.field(i);
        field->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(field->hasFocus());
        if (i == 0)
            fields.stock->setSelection(1, 3);
        else
            fields.figure->setSelection(1, 3);
        // Set anew for each field; otherwise the text copied from the stock edit would still be
        // there and hide a figure field that copied nothing.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        const QPoint at = field->rect().center();
        QContextMenuEvent opening(QContextMenuEvent::Reason(reason), at, field->mapToGlobal(at));
        // Sent straight to the field, as a simulated right click or menu key need not produce a
        // context menu event on every platform.
        QCoreApplication::sendEvent(field, &opening);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QTRY_VERIFY(menu->isVisible());
        QAction* copying = nullptr;
        // Looked up by QLineEdit's own translated label. The start is enough, because the text of
        // an action can go on with its shortcut.
        for (QAction* action : menu->actions())
            if (action->text().startsWith(QLineEdit::tr("&Copy")))
                copying = action;
        QVERIFY(copying);
        // Clicked in the menu rather than triggered, so that the menu's opening, its hold on the
        // focus and its closing all take part.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(copying).center());
        // The menu has to be gone before the clipboard is read and before the next field opens its
        // own, since the popup is looked up for the whole application.
        QTRY_VERIFY(!QApplication::activePopupWidget());
        copied[i] = QGuiApplication::clipboard()->text();
    }
    QCOMPARE(copied[1], copied[0]);
    QCOMPARE(copied[1], QStringLiteral("409"));
}

void FigureFieldTest::selectingOffersTheSelectionNotTheClipboard_data() {
    QTest::addColumn<QString>("gesture");
    QTest::newRow("drag") << "drag";
    QTest::newRow("double click") << "double-click";
    QTest::newRow("Shift+End") << "shift-end";
    QTest::newRow("Ctrl+A") << "select-all";
}

// Where the desktop pastes the selected text with the middle button, selecting offers it
// there, and the clipboard keeps what was copied to it.
void FigureFieldTest::selectingOffersTheSelectionNotTheClipboard() {
    QFETCH(QString, gesture);
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Only some platforms have this second clipboard; without it there is nothing to compare.
    if (!clipboard->supportsSelection())
        QSKIP("this platform has no selection to paste with the middle button");
    SideBySide fields;
    fields.show(-40917);
    const QString text = QStringLiteral("-40917");
    QString offered[2];
    for (int i = 0; i < 2; ++i) {
        QWidget* field = fields.field(i);
        field->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(field->hasFocus());
        clipboard->setText(QStringLiteral("copied"));
        // A known old selection, so that the wait below can tell when the field has offered a new
        // one.
        clipboard->setText(QStringLiteral("selected before"), QClipboard::Selection);
        const auto at = [&](int position) { return QPoint(xBefore(*field, text, position) + 1, fieldSize.height() / 2); };
        if (gesture == "drag") {
            // From position 1 to 4, over "409", with a stop on the way.
            QTest::mousePress(field, Qt::LeftButton, {}, at(1));
            QTest::mouseMove(field, at(3));
            QTest::mouseMove(field, at(4));
            QTest::mouseRelease(field, Qt::LeftButton, {}, at(4));
        } else if (gesture == "double-click") {
            QTest::mouseClick(field, Qt::LeftButton, {}, at(3));
            QTest::mouseDClick(field, Qt::LeftButton, {}, at(3));
            QTest::mouseRelease(field, Qt::LeftButton, {}, at(3));
        } else if (gesture == "shift-end") {
            // Home and Right put the caret after the sign, so Shift+End selects the digits without
            // it.
            QTest::keyClick(field, Qt::Key_Home);
            QTest::keyClick(field, Qt::Key_Right);
            QTest::keyClick(field, Qt::Key_End, Qt::ShiftModifier);
        } else {
            QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        }
        QTRY_VERIFY(clipboard->text(QClipboard::Selection) != QStringLiteral("selected before"));
        // Both clipboards go into one text, so one comparison covers what was offered and what was
        // left alone.
        offered[i] = clipboard->text() + QStringLiteral(" | ") + clipboard->text(QClipboard::Selection);
    }
    QCOMPARE(offered[1], offered[0]);
    // The ordinary clipboard must still hold what was put there before the gesture, in the figure
    // field as in the stock edit, which the line above has found equal.
    QVERIFY(offered[1].startsWith(QStringLiteral("copied | ")));
}

void FigureFieldTest::offersWhatAStockEditOffers() {
    SideBySide fields;
    fields.show(2026);
    // Once with nothing selected and once with everything, as the actions that depend on a
    // selection change between enabled and disabled.
    for (bool selected : {false, true}) {
        QStringList offered[2];
        for (int i = 0; i < 2; ++i) {
            if (selected) {
                fields.stock->selectAll();
                fields.figure->selectAll();
            }
            QMenu* menu = i == 0 ? fields.stock->createStandardContextMenu()
                                 : fields.figure->createStandardContextMenu();
            // Collected in the menu's order with text and state, so a missing, extra, moved or
            // wrongly enabled action makes the lists differ. Separators are actions too and count
            // as entries.
            for (const QAction* action : menu->actions())
                offered[i] << QStringLiteral("%1 %2").arg(action->text(), action->isEnabled() ? "on" : "off");
            delete menu;
        }
        QCOMPARE(offered[1], offered[0]);
    }
}

void FigureFieldTest::readsAsAReadOnlyText() {
    FigureField field;
    field.showFigure(1234);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&field);
    QVERIFY(accessible);
    // The role is the one Qt gives a line edit; that the text cannot be changed is told by the
    // state, and by the missing interface for editing below.
    QCOMPARE(accessible->role(), QAccessible::EditableText);
    QVERIFY(accessible->state().readOnly);
    QVERIFY(!accessible->state().editable);
    QCOMPARE(accessible->text(QAccessible::Value), QStringLiteral("1234"));
    QAccessibleTextInterface* text = accessible->textInterface();
    QVERIFY(text);
    QCOMPARE(text->text(0, 4), QStringLiteral("1234"));
    QVERIFY(!accessible->editableTextInterface());
    // The end is exclusive: 1 to 3 in "1234" is "23". The selection is set through the accessible
    // interface and read from the field, then read back the other way.
    text->setSelection(0, 1, 3);
    QCOMPARE(field.selectedText(), QStringLiteral("23"));
    // Values no selection has, so an interface that left them unset would be caught.
    int start = -1, end = -1;
    text->selection(0, &start, &end);
    // A QPoint serves as a pair here, so that start and end are compared and reported together.
    QCOMPARE(QPoint(start, end), QPoint(1, 3));
    // Compared with a real QLineEdit rather than a constant, so that the field is reached by Tab
    // and click just as a stock edit is.
    QCOMPARE(field.focusPolicy(), QLineEdit().focusPolicy());
}

QTEST_MAIN(FigureFieldTest)
#include "figureFieldTest.moc"

// The builder of every window's controls, on small tables of its own: what it makes of a
// row, the tab chain it builds from the tab column, and the rows it refuses.

#include "fields/longTextEdit.h"
#include "forms/controlBuilder.h"
#include "windowless/windowless.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <stdexcept>

using namespace vantor;
using namespace vantor::ui;

namespace {

using enum ControlKind;

// Tab stops out of row order, a button linked to an action, an edit named by its label.
constexpr ControlRow form[] = {
    {"Label1", Label, {8, 10, 40, 13}, "Name"},
    {"btnSave", Button, {100, 80, 75, 25}, linkedTo("actSave"), 1},
    {"edName", TextEdit, {60, 8, 121, 21}, {}, 2, {.labelledBy = "Label1"}},
    {"btnClear", Button, {180, 80, 75, 25}, "Clear", 0},
};

// Every test builds a fresh one. The action is a child of the top widget, not of the client area,
// and it is created before buildControls runs, because a row linked to an action that cannot be
// found is refused.
struct Window {
    QWidget top;
    ClientArea* client = new ClientArea(&top);

    Window() {
        (new QAction(QStringLiteral("Save"), &top))->setObjectName(QStringLiteral("actSave"));
    }
    // Null when no direct child has both this name and this type, so asking for edName as a
    // LongTextEdit also checks which class the row became.
    template <class Widget> Widget* find(const char* name) const {
        return client->findChild<Widget*>(QLatin1String(name), Qt::FindDirectChildrenOnly);
    }
};

// Steps once before it looks, so the answer is another widget unless `from` is the sole tab stop.
// The focus chain is a ring that also holds the window and the client area; the policy test skips
// whatever Tab does not reach. At least one widget in the ring must accept Tab, or the loop does
// not end.
QWidget* nextTabStop(QWidget& from) {
    QWidget* next = &from;
    do
        next = next->nextInFocusChain();
    while (!(next->focusPolicy() & Qt::TabFocus));
    return next;
}

} // namespace

class ControlBuilderTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void rowsBecomeControls();
    void tabColumnOrdersTheChain();
    void scaledToTheScreen();
    void refusedRows_data();
    void refusedRows();
};

void ControlBuilderTest::rowsBecomeControls() {
    Window window;
    buildControls(*window.client, form, DesignScale::unscaled());
    // The row has no caption of its own: the text comes from the linked action.
    QCOMPARE(window.find<QPushButton>("btnSave")->text(), QStringLiteral("Save"));
    QCOMPARE(window.find<QPushButton>("btnClear")->text(), QStringLiteral("Clear"));
    QCOMPARE(window.find<QPushButton>("btnClear")->geometry(), QRect(180, 80, 75, 25));
    auto* edit = window.find<LongTextEdit>("edName");
    QVERIFY(edit);
    QCOMPARE(edit->accessibleName(), QStringLiteral("Name"));
    QCOMPARE(window.client->labelOf(*edit), window.client->control(QStringLiteral("Label1")));
    const WindowlessControl* label = window.client->control(QStringLiteral("Label1"));
    QVERIFY(label);
    // The label keeps the row's position, but its size is that of its text in the client area's
    // font, not the 40 x 13 of the row.
    QCOMPARE(label->rect.topLeft(), QPoint(8, 10));
    QCOMPARE(label->rect.size(),
             QFontMetrics(window.client->font()).size(0, QStringLiteral("Name")));
}

void ControlBuilderTest::tabColumnOrdersTheChain() {
    Window window;
    // Rows stand in the order btnSave, edName, btnClear, with tab numbers 1, 2 and 0, so the chain
    // must run btnClear, btnSave, edName.
    buildControls(*window.client, form, DesignScale::unscaled());
    window.top.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window.top));
    QWidget* first = window.find<QWidget>("btnClear");
    // Focus arrives only once the window is active, hence the retrying comparison. The test sets
    // no focus itself: it must fall on tab number 0.
    QTRY_COMPARE(QApplication::focusWidget(), first);
    QWidget* second = nextTabStop(*first);
    QCOMPARE(second, window.find<QWidget>("btnSave"));
    QCOMPARE(nextTabStop(*second), window.find<QWidget>("edName"));
    // A third step leads back to the first, so there are three tab stops and no more.
    QCOMPARE(nextTabStop(*nextTabStop(*second)), first);
}

void ControlBuilderTest::scaledToTheScreen() {
    Window window;
    buildControls(*window.client, form, DesignScale(144));
    // 144 scales by 1.5: 180 and 80 become 270 and 120, while 75 and 25 give 112.5 and 37.5, which
    // round up to 113 and 38.
    QCOMPARE(window.find<QPushButton>("btnClear")->geometry(), QRect(270, 120, 113, 38));
}

void ControlBuilderTest::refusedRows_data() {
    QTest::addColumn<bool>("onClientArea");
    QTest::addColumn<int>("row");
    QTest::newRow("windowless control on a plain widget") << false << 0;
    QTest::newRow("button linked to a missing action") << true << 1;
    QTest::newRow("edit named by a missing label") << true << 2;
}

void ControlBuilderTest::refusedRows() {
    QFETCH(bool, onClientArea);
    QFETCH(int, row);
    static constexpr ControlRow rows[] = {
        {"Shape", Shape, {0, 0, 10, 10}, {}, noTabStop, {.colour = "navy"}},
        {"btnLoad", Button, {0, 0, 75, 25}, linkedTo("actLoad"), 0},
        {"edPass", TextEdit, {0, 0, 121, 21}, {}, 0, {.labelledBy = "Label2"}},
    };
    Window window;
    QWidget& host = onClientArea ? static_cast<QWidget&>(*window.client) : window.top;
    // Passes the one row under test, so that the exception cannot come from a neighbour.
    QVERIFY_THROWS_EXCEPTION(std::logic_error, buildControls(host, std::span(rows).subspan(row, 1),
                                                             DesignScale::unscaled()));
}

QTEST_MAIN(ControlBuilderTest)
#include "controlBuilderTest.moc"

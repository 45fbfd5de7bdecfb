// The main window as a screen reader sees it through Qt's accessibility interfaces: the
// picture and the ellipses named and described, every field labelled by its label, the
// figure fields read-only and readable.

#include "mainFixture.h"

#include "windowless/windowless.h"

#include <QAccessible>
#include <QLineEdit>
#include <QTest>

using namespace vantor;
using namespace vantor::testing;

namespace {

// Looks only at the direct children of parent and returns the first whose name and role both
// match, or null when none does. Callers must check the result before using it. A child may itself
// come back null from Qt, so that is tested before its name is read.
QAccessibleInterface* childNamed(QAccessibleInterface& parent, const QString& name, QAccessible::Role role) {
    for (int i = 0; i < parent.childCount(); ++i)
        if (QAccessibleInterface* child = parent.child(i);
            child && child->text(QAccessible::Name) == name && child->role() == role)
            return child;
    return nullptr;
}

// Collects the objects that stand in exactly the given relation to from. Qt takes the argument as
// a mask and returns each object with its kind, so the kind is compared again before an object is
// kept.
QList<QAccessibleInterface*> related(QAccessibleInterface& from, QAccessible::Relation relation) {
    QList<QAccessibleInterface*> found;
    for (const auto& [other, kind] : from.relations(relation))
        if (kind == relation)
            found << other;
    return found;
}

// A field of a kind the program does not use: all the layer knows of a field is its
// properties.
class PropertyField : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString text MEMBER text)
    Q_PROPERTY(bool readOnly MEMBER readOnly)

public:
    using QWidget::QWidget;
    QString text;
    // Starts true, so the test can expect a read-only state without setting anything on the field.
    bool readOnly = true;
};

} // namespace

// Qt Test runs the private slots in the order declared, and a slot ending in _data supplies the
// rows for the slot it is named after. Each test builds its own window or client area, so no test
// depends on another.
class AccessibilityTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void picturesAndShapes_data();
    void picturesAndShapes();
    void labelsNameTheirFields_data();
    void labelsNameTheirFields();
    void fieldStates_data();
    void fieldStates();
    void passwordIsNotRead();
    void caretAndSelectionAreTheFieldsOwn();
    void figuresAreReadLive();
    void anyWidgetCanBeALabelledField();
};

void AccessibilityTest::picturesAndShapes_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("says");
    QTest::newRow("Image") << "Eye picture" << "photograph of an eye";
    QTest::newRow("Shape") << "Large ellipse" << "counted as Mouse Down";
    QTest::newRow("SmallShape") << "Small circle" << "counted as Mouse Move";
}

// The lookup is part of the check: childNamed finds the control only if it is a direct child of
// the central widget with this exact name and the Graphic role. The description need only contain
// the expected words.
void AccessibilityTest::picturesAndShapes() {
    QFETCH(QString, name);
    QFETCH(QString, says);
    MainWindowFixture fixture;
    fixture.show();
    QAccessibleInterface* client = QAccessible::queryAccessibleInterface(fixture.window().centralWidget());
    QAccessibleInterface* control = childNamed(*client, name, QAccessible::Graphic);
    QVERIFY(control);
    QVERIFY2(control->text(QAccessible::Description).contains(says),
             qPrintable(control->text(QAccessible::Description)));
}

void AccessibilityTest::labelsNameTheirFields_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("caption");
    QTest::newRow("edName") << "edName" << "Name";
    QTest::newRow("edPass") << "edPass" << "Password";
    QTest::newRow("edMouseMove") << "edMouseMove" << "Mouse Move";
    QTest::newRow("edMouseDown") << "edMouseDown" << "Mouse Down";
    QTest::newRow("edKeyboard") << "edKeyboard" << "BackSpace and Delete";
    QTest::newRow("edAdvise") << "edAdvise" << "Advise Form Visited";
    QTest::newRow("edHelp") << "edHelp" << "Used Help";
    QTest::newRow("edMeanTime") << "edMeanTime" << "Mean Time Using Help";
}

// Finds the field by its object name and the label by its caption, then checks the link from both
// ends. The lists hold interface pointers, so equality means the very same object and exactly one
// relation each way.
void AccessibilityTest::labelsNameTheirFields() {
    QFETCH(QString, field);
    QFETCH(QString, caption);
    MainWindowFixture fixture;
    fixture.show();
    QAccessibleInterface* client = QAccessible::queryAccessibleInterface(fixture.window().centralWidget());
    QAccessibleInterface* edit = QAccessible::queryAccessibleInterface(&fixture.field(qPrintable(field)));
    QAccessibleInterface* label = childNamed(*client, caption, QAccessible::StaticText);
    QVERIFY(edit && label);
    QCOMPARE(edit->text(QAccessible::Name), caption);
    // The label in the tree, not a copy of it.
    QCOMPARE(related(*edit, QAccessible::Label), QList<QAccessibleInterface*>{label});
    QCOMPARE(related(*label, QAccessible::Labelled), QList<QAccessibleInterface*>{edit});
}

void AccessibilityTest::fieldStates_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("readOnly");
    QTest::newRow("edName") << "edName" << false;
    QTest::newRow("edPass") << "edPass" << false;
    // The figure's object name serves both as the row's tag and as the field to look up.
    for (const char* figure : {"edMouseMove", "edMouseDown", "edKeyboard", "edAdvise", "edHelp", "edMeanTime"})
        QTest::newRow(figure) << figure << true;
}

void AccessibilityTest::fieldStates() {
    QFETCH(QString, field);
    QFETCH(bool, readOnly);
    MainWindowFixture fixture;
    fixture.show();
    QAccessibleInterface* edit = QAccessible::queryAccessibleInterface(&fixture.field(qPrintable(field)));
    QCOMPARE(edit->role(), QAccessible::EditableText);
    // The state flags are bit-fields, which QCOMPARE cannot bind to or match with a bool, so they
    // are converted first.
    QCOMPARE(bool(edit->state().readOnly), readOnly);
    QCOMPARE(bool(edit->state().editable), !readOnly);
    QVERIFY(edit->state().focusable);
    // A read-only field keeps its role and its text interface but must offer no editing interface,
    // so a screen reader can read it and is given no way to change it.
    QCOMPARE(edit->editableTextInterface() != nullptr, !readOnly);
    QVERIFY(edit->textInterface());
}

void AccessibilityTest::passwordIsNotRead() {
    MainWindowFixture fixture(profileBytes("ann", "secret"));
    fixture.show();
    QAccessibleInterface* edit = QAccessible::queryAccessibleInterface(&fixture.edit("edPass"));
    QVERIFY(edit->state().passwordEdit);
    // Reads the whole range through the text interface; the value below is a second way to the
    // same text, and neither may give the password away.
    const QString read = edit->textInterface()->text(0, edit->textInterface()->characterCount());
    QVERIFY(!read.contains(QStringLiteral("secret")));
    QVERIFY(!edit->text(QAccessible::Value).contains(QStringLiteral("secret")));
}

void AccessibilityTest::caretAndSelectionAreTheFieldsOwn() {
    MainWindowFixture fixture(profileBytes("anna", ""));
    fixture.show();
    QLineEdit& name = fixture.edit("edName");
    QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(&name)->textInterface();
    // QLineEdit takes a start and a length, while the accessible interface reports a start and an
    // end. Position 1 with length 2 in "anna" therefore comes back as 1 and 3, with the caret at
    // 3.
    name.setSelection(1, 2);
    QCOMPARE(text->selectionCount(), 1);
    int start = -1, end = -1;
    text->selection(0, &start, &end);
    QCOMPARE(QPair(start, end), QPair(1, 3));
    QCOMPARE(text->cursorPosition(), 3);
    // Now the other way round: the arguments are the selection's index, its start and its end, so
    // 0 to 2 selects "an" in the field itself.
    text->setSelection(0, 0, 2);
    QCOMPARE(name.selectedText(), QStringLiteral("an"));
    // Placing the caret at the end of "anna" must also drop the selection, as it does in the
    // field.
    text->setCursorPosition(4);
    QCOMPARE(name.cursorPosition(), 4);
    QVERIFY(!name.hasSelectedText());
    QCOMPARE(text->selectionCount(), 0);
}

void AccessibilityTest::figuresAreReadLive() {
    MainWindowFixture fixture(profileBytes("ann", "", {41, 0, 0, 0, 0, 0}));
    fixture.show();
    QAccessibleInterface* edit = QAccessible::queryAccessibleInterface(&fixture.figure("edMouseMove"));
    QCOMPARE(edit->text(QAccessible::Value), QStringLiteral("41"));
    // This point lies over the small circle, so the move counts once and 41 becomes 42. The
    // interface obtained before the move is used again, which shows that it reads the field
    // afresh.
    fixture.moveTo(QPoint(450, 70));
    QTRY_COMPARE(edit->textInterface()->text(0, edit->textInterface()->characterCount()), QStringLiteral("42"));
    QCOMPARE(edit->text(QAccessible::Value), QStringLiteral("42"));
}

void AccessibilityTest::anyWidgetCanBeALabelledField() {
    ui::ClientArea area;
    area.add({.name = QStringLiteral("Label1"), .rect = QRect(0, 0, 40, 13), .look = ui::LabelLook{QStringLiteral("Count")}});
    // The area is the field's parent and deletes it, so the test does not. The field's value and
    // its read-only state reach the interface through the two properties alone.
    auto* field = new PropertyField(&area);
    field->text = QStringLiteral("7");
    area.linkLabel(QStringLiteral("Label1"), *field);
    area.show();
    QAccessibleInterface* edit = QAccessible::queryAccessibleInterface(field);
    QVERIFY(edit->state().readOnly);
    QVERIFY(!edit->state().editable);
    QCOMPARE(edit->text(QAccessible::Value), QStringLiteral("7"));
    QCOMPARE(related(*edit, QAccessible::Label).size(), 1);
    QCOMPARE(related(*edit, QAccessible::Label).front()->text(QAccessible::Name), QStringLiteral("Count"));
}

// Supplies main with an application object and runs the slots. The generated file included after
// it is needed because this source itself declares classes with Q_OBJECT.
QTEST_MAIN(AccessibilityTest)
#include "accessibilityTest.moc"

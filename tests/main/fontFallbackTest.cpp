// The main window on a machine whose only fonts are DejaVu (no Liberation): every label
// still ends before the field it names.

#include "mainFixture.h"
#include "windowless/windowless.h"

#include "forms/design.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QLineEdit>
#include <QTest>

using namespace vantor;
using namespace vantor::testing;

class FontFallbackTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void onlyDejaVuIsInstalled();
    void labelsEndBeforeTheirFields();
};

// Holds the premise of the next test: with Liberation Sans installed, the widths measured there
// would say nothing about the fallback font.
void FontFallbackTest::onlyDejaVuIsInstalled() {
    QVERIFY(!QFontDatabase::hasFamily(QStringLiteral("Liberation Sans")));
    QVERIFY(QFontDatabase::hasFamily(QStringLiteral("DejaVu Sans")));
}

void FontFallbackTest::labelsEndBeforeTheirFields() {
    MainWindowFixture fixture;
    const QFontMetrics metrics(fixture.window().font());
    const auto* client = static_cast<const ui::ClientArea*>(fixture.window().centralWidget());
    QList<const QWidget*> fields;
    // Only direct children are asked, and those without a label, for which labelOf gives null,
    // drop out here.
    for (const QWidget* child : client->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (client->labelOf(*child))
            fields << child;
    // Without this count an empty list would let the loop below pass with nothing checked.
    QCOMPARE(fields.size(), 8);
    for (const QWidget* field : fields) {
        const ui::WindowlessControl* label = client->labelOf(*field);
        QVERIFY2(label, qPrintable(field->objectName()));
        const QString caption = std::get<ui::LabelLook>(label->look).caption;
        // The end comes from the caption's drawn width, not from the label's rectangle, so a
        // caption that outgrows its rectangle is caught.
        const int labelEnd = label->rect.left() + metrics.horizontalAdvance(caption);
        // Two pixels must stay free: a caption that ends at 60 passes with its field at 62 and
        // fails at 61.
        QVERIFY2(labelEnd + 2 <= field->geometry().left(),
                 qPrintable(QStringLiteral("%1 ends at %2, its field starts at %3")
                                .arg(caption).arg(labelEnd).arg(field->geometry().left())));
    }
}

QTEST_MAIN(FontFallbackTest)
#include "fontFallbackTest.moc"

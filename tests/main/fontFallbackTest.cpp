// The main window on a machine whose only fonts are DejaVu (no Liberation): every label
// still ends before the field it names.

#include "mainFixture.h"
#include "mainLayout.h"

#include "design.h"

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

void FontFallbackTest::onlyDejaVuIsInstalled() {
    QVERIFY(!QFontDatabase::hasFamily(QStringLiteral("Liberation Sans")));
    QVERIFY(QFontDatabase::hasFamily(QStringLiteral("DejaVu Sans")));
}

void FontFallbackTest::labelsEndBeforeTheirFields() {
    MainWindowFixture fixture;
    const QFontMetrics metrics(fixture.window().font());
    for (const auto& row : mainLayout::components) {
        if (row.label.empty())
            continue;
        const auto& label = *std::ranges::find(mainLayout::components, row.label, &mainLayout::Component::name);
        const QString caption = ui::designText(label.caption);
        const int labelEnd = label.rect.left + metrics.horizontalAdvance(caption);
        const QLineEdit& field = fixture.edit(std::string(row.name).c_str());
        QVERIFY2(labelEnd + 2 <= field.geometry().left(),
                 qPrintable(QStringLiteral("%1 ends at %2, its field starts at %3")
                                .arg(caption).arg(labelEnd).arg(field.geometry().left())));
    }
}

QTEST_MAIN(FontFallbackTest)
#include "fontFallbackTest.moc"

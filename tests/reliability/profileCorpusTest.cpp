// The fuzzer's property (fuzz/profileRoundTrip.h) over its seed corpus and over every input
// it once found failing, in the ordinary builds, so that a fixed finding stays fixed. The
// findings live in fuzzFindings/ beside this file, one per file, named after what they
// broke; the folder exists once there is one.

#include "profileRoundTrip.h"

#include <QDir>
#include <QFile>
#include <QTest>

class ProfileCorpusTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void keepsRoundTripProperty_data();
    void keepsRoundTripProperty();
};

void ProfileCorpusTest::keepsRoundTripProperty_data() {
    QTest::addColumn<QString>("path");
    const QDir seeds(QStringLiteral(VANTOR_FUZZ_SEEDS));
    const QStringList seedNames = seeds.entryList(QDir::Files);
    QVERIFY2(!seedNames.isEmpty(), "no seed corpus");
    for (const QString& name : seedNames)
        QTest::addRow("seed %s", qPrintable(name)) << seeds.filePath(name);
    const QDir findings(QStringLiteral(VANTOR_FUZZ_FINDINGS));
    for (const QString& name : findings.entryList(QDir::Files))
        QTest::addRow("finding %s", qPrintable(name)) << findings.filePath(name);
}

void ProfileCorpusTest::keepsRoundTripProperty() {
    QFETCH(QString, path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const auto failure =
        vantor::fuzz::roundTripFailure({bytes.constData(), std::size_t(bytes.size())});
    QVERIFY2(!failure, failure ? failure->c_str() : "");
}

QTEST_APPLESS_MAIN(ProfileCorpusTest)
#include "profileCorpusTest.moc"

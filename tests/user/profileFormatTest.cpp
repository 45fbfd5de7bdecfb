// The profile's reading and writing rules, in memory.

#include "ioErrors.h"
#include "profileFormat.h"
#include "recordTesting.h"

#include <QFile>
#include <QTest>

#include <charconv>
#include <climits>
#include <random>

using namespace std::string_literals;
using namespace std::string_view_literals;
using vantor::TUser;
using vantor::test::bytesOf;
using vantor::test::makeUser;

namespace {

// What a record holds before a load, so that a table shows which fields the load replaced.
TUser oldRecord() {
    // The six figures all differ, so a load that stops early shows exactly where: in the bad third
    // figure row, 1 and 2 are new while 93 to 96 remain.
    return makeUser("old name", "old password", {91, 92, 93, 94, 95, 96});
}

// Doubles as the starting value of `raised`, so a row without an error also fails if the parser
// throws.
constexpr int noError = 0;

// Appends the byte that exactly two hexadecimal digits write.
bool appendHexByte(QByteArray& bytes, const QByteArray& digits) {
    unsigned char byte = 0;
    const char* const end = digits.constData() + digits.size();
    const auto [stop, error] = std::from_chars(digits.constData(), end, byte, 16);
    if (digits.size() != 2 || error != std::errc{} || stop != end)
        return false;
    bytes += char(byte);
    return true;
}

// The bytes a case of figureCases.tsv writes as `written`, by the escapes its header names.
QByteArray unescaped(const QByteArray& written, int line) {
    static const QByteArray escapes = "rnt\\", escaped = "\r\n\t\\";
    QByteArray bytes;
    for (qsizetype i = 0; i < written.size(); ++i) {
        const char next = i + 1 < written.size() ? written[i + 1] : '\0';
        if (written[i] != '\\') {
            bytes += written[i];
        } else if (const qsizetype escape = escapes.indexOf(next); escape >= 0) {
            bytes += escaped[escape];
            i += 1;
        } else if (next == 'x' && appendHexByte(bytes, written.mid(i + 2, 2))) {
            i += 3;
        } else {
            qFatal("figureCases.tsv, line %d: a bad escape", line);
        }
    }
    return bytes;
}

} // namespace

class ProfileFormatTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsLinesAndFigures_data();
    void readsLinesAndFigures();
    void readsFigureCases_data();
    void readsFigureCases();
    void writesExactBytes_data();
    void writesExactBytes();
    void refusesTextsTheFileCannotHold_data();
    void refusesTextsTheFileCannotHold();
    void readsBackEveryWrittenRecord();
};

void ProfileFormatTest::readsLinesAndFigures_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<TUser>("expected");
    QTest::addColumn<int>("error");

    const TUser example = makeUser("ann", "", {12, 3, 0, 1, 2, 7});
    const auto row = [](const char* name, std::string_view bytes, const TUser& expected,
                        int error = noError) {
        QTest::newRow(name) << bytesOf(bytes) << expected << error;
    };

    row("example record", "ann\r\n\r\n12\r\n3\r\n0\r\n1\r\n2\r\n7\r\n", example);
    row("LF line ends", "ann\n\n12\n3\n0\n1\n2\n7\n", example);
    row("mixed line ends", "ann\r\n\n12\n3\r\n0\n1\r\n2\n7\r\n", example);
    row("no line end after the last figure", "ann\r\n\r\n12\r\n3\r\n0\r\n1\r\n2\r\n7", example);
    row("bytes after the eighth line ignored",
        "ann\r\n\r\n12\r\n3\r\n0\r\n1\r\n2\r\n7\r\nmore\r\n9\r\n", example);

    row("empty file", "", makeUser("", ""));
    row("name line only", "ann\r\n", makeUser("ann", ""));
    row("name without line end", "ann", makeUser("ann", ""));
    row("end of data after the password", "ann\r\npw", makeUser("ann", "pw"));

    row("lone CR in name dropped", "a\rn\rn\r\npw\r\n", makeUser("ann", "pw"));
    row("lone CR in a name that fills the file", "a\rn\rn", makeUser("ann", ""));
    row("lone CR in password dropped", "ann\r\np\rw\r\r\n5\r\n", makeUser("ann", "pw", {5}));
    row("CR CR LF ends the line", "ann\r\r\npw\r\n", makeUser("ann", "pw"));
    row("CR as the last byte", "ann\r", makeUser("ann", ""));
    row("CR before Ctrl-Z is lone", "ann\r\x1Apw\r\n", makeUser("ann", ""));

    row("Ctrl-Z in the name ends the data",
        "an\x1A"
        "n\r\npw\r\n5\r\n",
        makeUser("an", ""));
    row("Ctrl-Z first",
        "\x1A"
        "ann\r\npw\r\n5\r\n",
        makeUser("", ""));
    row("Ctrl-Z in a figure ends the data",
        "ann\r\npw\r\n1\x1A"
        "2\r\n3\r\n",
        makeUser("ann", "pw", {1}));
    row("Ctrl-Z before a bad token hides it",
        "ann\r\npw\r\n\x1A"
        "abc\r\n",
        makeUser("ann", "pw"));

    row("blanks around the name kept", "  ann \t\r\npw\r\n", makeUser("  ann \t", "pw"));
    row("control and high bytes kept", "\x01\x7F\xFF\xC3\xA9\0end\r\n"sv,
        makeUser("\x01\x7F\xFF\xC3\xA9\0end"s, ""));
    row("name longer than 255 bytes read whole", std::string(300, 'n') + "\r\npw\r\n",
        makeUser(std::string(300, 'n'), "pw"));

    row("letters after a figure skipped", "ann\r\npw\r\n12 abc\r\n3\r\n",
        makeUser("ann", "pw", {12, 3}));
    row("second number on a line dropped", "ann\r\npw\r\n5 6\r\n7\r\n",
        makeUser("ann", "pw", {5, 7}));
    row("figure ends at CR", "ann\r\npw\r\n1\r2\r\n3\r\n", makeUser("ann", "pw", {1, 3}));
    row("lone CR does not end the line skip", "ann\r\npw\r\n1 x\r4\r\n2\r\n",
        makeUser("ann", "pw", {1, 2}));
    row("blank line before a figure shifts the rest",
        "ann\r\npw\r\n\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n",
        makeUser("ann", "pw", {1, 2, 3, 4, 5, 6}));
    row("end of data while skipping to a figure", "ann\r\npw\r\n7\r\n  \r\n\t",
        makeUser("ann", "pw", {7}));
    row("token cut after 32 bytes, the rest dropped with the line",
        "ann\r\npw\r\n" + std::string(32, '0') + "7\r\n5\r\n", makeUser("ann", "pw", {0, 5}));

    row("letters for the first figure", "ann\r\npw\r\nabc\r\n3\r\n",
        makeUser("ann", "pw", {91, 92, 93, 94, 95, 96}), vantor::ioCode::invalidNumericInput);
    row("bad third figure keeps it and the later ones",
        "ann\r\npw\r\n1\r\n2\r\nx\r\n4\r\n5\r\n6\r\n",
        makeUser("ann", "pw", {1, 2, 93, 94, 95, 96}), vantor::ioCode::invalidNumericInput);
    row("bad last figure", "ann\r\npw\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6x\r\n",
        makeUser("ann", "pw", {1, 2, 3, 4, 5, 96}), vantor::ioCode::invalidNumericInput);
}

void ProfileFormatTest::readsLinesAndFigures() {
    QFETCH(QByteArray, bytes);
    QFETCH(TUser, expected);
    QFETCH(int, error);

    TUser user = oldRecord();
    int raised = noError;
    try {
        vantor::parseProfile(bytes.toStdString(), user);
    } catch (const vantor::EInOutError& e) {
        raised = e.ErrorCode;
        QCOMPARE(e.what(), "Invalid numeric input");
    }
    QCOMPARE(raised, error);
    // Compared after a throw as well, which pins down what a failed load leaves behind.
    QCOMPARE(user, expected);
}

// The cases the launcher's check for a bad figure must agree with as well.
void ProfileFormatTest::readsFigureCases_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("reads");
    QTest::addColumn<int>("figure");

    QFile table(QStringLiteral(FIGURE_CASES));
    if (!table.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", FIGURE_CASES);
    int line = 0;
    while (!table.atEnd()) {
        QByteArray row = table.readLine();
        if (row.endsWith('\n'))
            row.chop(1);
        ++line;
        if (row.isEmpty() || row.startsWith('#'))
            continue;
        const QList<QByteArray> columns = row.split('\t');
        bool isNumber = false;
        const int figure = columns.value(2).toInt(&isNumber);
        if (columns.size() != 3 || (!isNumber && columns[2] != "refused"))
            qFatal("figureCases.tsv, line %d: not a case", line);
        QTest::newRow(columns[0].constData()) << unescaped(columns[1], line) << isNumber << figure;
    }
}

void ProfileFormatTest::readsFigureCases() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, reads);
    QFETCH(int, figure);

    TUser user = oldRecord();
    const std::string profile = "ann\r\npw\r\n" + bytes.toStdString();
    if (reads) {
        vantor::parseProfile(profile, user);
        QCOMPARE(user, makeUser("ann", "pw", {figure}));
    } else {
        QVERIFY_THROWS_EXCEPTION(vantor::EInOutError, vantor::parseProfile(profile, user));
        QCOMPARE(user, makeUser("ann", "pw", {91, 92, 93, 94, 95, 96}));
    }
}

void ProfileFormatTest::writesExactBytes_data() {
    QTest::addColumn<TUser>("user");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("example record") << makeUser("ann", "", {12, 3, 0, 1, 2, 7})
                                    << QByteArray("ann\r\n\r\n12\r\n3\r\n0\r\n1\r\n2\r\n7\r\n");
    QTest::newRow("new record") << TUser{} << QByteArray("\r\n\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n");
    QTest::newRow("extremes and negatives")
        << makeUser(" a b ", "p\tw", {INT_MIN, INT_MAX, -1, -10, 100, 0})
        << QByteArray(" a b \r\np\tw\r\n-2147483648\r\n2147483647\r\n-1\r\n-10\r\n100\r\n0\r\n");
    // The `s` and `sv` suffixes keep the leading zero byte, which would otherwise end the text at
    // once. Figures not given to makeUser are written as 0.
    QTest::newRow("control and high bytes as stored")
        << makeUser("\0\x01\xFF"s, "\xC3\xA9")
        << bytesOf("\0\x01\xFF\r\n\xC3\xA9\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n"sv);
}

void ProfileFormatTest::writesExactBytes() {
    QFETCH(TUser, user);
    QFETCH(QByteArray, bytes);

    QCOMPARE(bytesOf(vantor::formatProfile(user)), bytes);
}

void ProfileFormatTest::refusesTextsTheFileCannotHold_data() {
    QTest::addColumn<TUser>("user");

    // Each of these bytes would be lost on reading: LF ends the line, a lone CR is dropped and
    // Ctrl-Z ends the data. Writing therefore throws instead of saving a record that reads back
    // differently.
    QTest::newRow("LF in the name") << makeUser("a\nb", "");
    QTest::newRow("CR in the name") << makeUser("a\rb", "");
    QTest::newRow("Ctrl-Z in the name") << makeUser("a\x1A", "");
    QTest::newRow("LF in the password") << makeUser("a", "\n");
    QTest::newRow("CR in the password") << makeUser("a", "p\r");
    QTest::newRow("Ctrl-Z in the password") << makeUser("a", "\x1Ap");
}

void ProfileFormatTest::refusesTextsTheFileCannotHold() {
    QFETCH(TUser, user);

    try {
        (void)vantor::formatProfile(user);
        // Reached only if formatProfile returns; QFAIL records the failure and leaves the
        // function.
        QFAIL("formatted a text the file cannot hold");
    } catch (const vantor::EInOutError& e) {
        QCOMPARE(e.ErrorCode, vantor::ioCode::invalidData);
        QCOMPARE(e.what(), "I/O error 13");
    }
}

void ProfileFormatTest::readsBackEveryWrittenRecord() {
    // The fixed seed makes a failure repeatable with the same standard library; the distributions
    // may give other values in another one.
    std::mt19937 random(20240611);
    const auto text = [&random] {
        std::uniform_int_distribution<int> shortOrLong(0, 9);
        // About one text in ten may be up to 600 bytes long, the others up to 24; both ranges
        // include the empty text.
        std::uniform_int_distribution<std::size_t> length(0, shortOrLong(random) == 0 ? 600 : 24);
        std::uniform_int_distribution<int> byte(0, 255);
        std::string value(length(random), '\0');
        for (char& c : value) {
            // Draws again for the three bytes formatProfile refuses; every other byte, zero
            // included, can occur.
            do
                c = static_cast<char>(byte(random));
            while (c == '\r' || c == '\n' || c == '\x1A');
        }
        return value;
    };
    const auto figure = [&random] {
        // Drawing all 32-bit patterns unsigned and then casting covers negative figures too.
        return static_cast<std::int32_t>(std::uniform_int_distribution<std::uint32_t>()(random));
    };

    for (int i = 0; i < 2000; ++i) {
        const TUser written =
            makeUser(text(), text(), {figure(), figure(), figure(), figure(), figure(), figure()});
        // Starting from the old record rather than an empty one exposes a field that parseProfile
        // fails to replace.
        TUser read = oldRecord();
        vantor::parseProfile(vantor::formatProfile(written), read);
        QCOMPARE(read, written);
    }
}

// Runs the tests without creating an application object. The moc include below is needed because
// the Q_OBJECT class is defined in a source file.
QTEST_APPLESS_MAIN(ProfileFormatTest)
#include "profileFormatTest.moc"

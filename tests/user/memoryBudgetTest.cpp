// What a memory control group leaves the program, read from the group's own files: the
// page cache the group may still give back is not counted as taken.

#include "memoryBudget.h"

#include <QTemporaryDir>
#include <QTest>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

namespace {

// Being 64-bit, it gives products such as 900 * MiB the type of the columns they are streamed
// into.
constexpr std::uint64_t MiB = 1024 * 1024;
// The answer expected when nothing limits the group.
constexpr std::uint64_t unlimited = std::numeric_limits<std::uint64_t>::max();

struct GroupFile {
    std::string path;
    std::string text;
};

} // namespace

Q_DECLARE_METATYPE(std::uint64_t)

class MemoryBudgetTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void controlGroupLeaves_data();
    void controlGroupLeaves();
};

// An empty limitFile means that no files are written at all, and an empty stat that only
// memory.stat is left out.
void MemoryBudgetTest::controlGroupLeaves_data() {
    QTest::addColumn<std::string>("limitFile");
    QTest::addColumn<std::string>("limit");
    QTest::addColumn<std::string>("usageFile");
    QTest::addColumn<std::uint64_t>("usage");
    QTest::addColumn<std::string>("stat");
    QTest::addColumn<std::uint64_t>("leaves");

    // Paths are relative to the directory handed to controlGroupLeaves(): v2 files lie directly in
    // it, v1 files in its "memory" subdirectory.
    const std::string v2Limit = "memory.max", v2Usage = "memory.current";
    const std::string v1Limit = "memory/memory.limit_in_bytes",
                      v1Usage = "memory/memory.usage_in_bytes";
    const std::string gib = std::to_string(1024 * MiB);
    // Of 900 MiB in use, 600 are inactive file cache, so 300 count as taken: 1024 - 300 = 724.
    QTest::newRow("v2: inactive cache not taken")
        << v2Limit << gib << v2Usage << 900 * MiB
        << "anon 300\nactive_file 0\ninactive_file " + std::to_string(600 * MiB) + "\n"
        << 724 * MiB;
    QTest::newRow("v2: no stat, all of the usage taken")
        << v2Limit << gib << v2Usage << 900 * MiB << std::string() << 124 * MiB;
    // 1024 - 1100 would wrap round to a huge unsigned number, so the result has to stop at 0.
    QTest::newRow("v2: usage over the limit") << v2Limit << gib << v2Usage << 1100 * MiB
                                              << std::string("inactive_file 0\n") << std::uint64_t(0);
    // The v2 limit file holds the word "max" instead of a number here.
    QTest::newRow("v2: no limit") << v2Limit << std::string("max") << v2Usage << 900 * MiB
                                  << std::string() << unlimited;
    // In v1 the total_ line is the one that counts: 1024 - (900 - 800) = 924. Taking the plain
    // inactive_file line, 1 byte, would leave just over 124 MiB.
    QTest::newRow("v1: the hierarchy's inactive cache not taken")
        << v1Limit << gib << v1Usage << 900 * MiB
        << "inactive_file 1\ntotal_inactive_file " + std::to_string(800 * MiB) + "\n"
        << 924 * MiB;
    QTest::newRow("no group files") << std::string() << std::string() << std::string()
                                    << std::uint64_t(0) << std::string() << unlimited;
}

void MemoryBudgetTest::controlGroupLeaves() {
    QFETCH(std::string, limitFile);
    QFETCH(std::string, limit);
    QFETCH(std::string, usageFile);
    QFETCH(std::uint64_t, usage);
    QFETCH(std::string, stat);
    QFETCH(std::uint64_t, leaves);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    const std::filesystem::path top = root.path().toStdString();
    // The directories are made first because ofstream does not create them. The stream is a
    // temporary, so the file is flushed and closed before anything reads it.
    auto write = [&](const std::string& name, const std::string& text) {
        std::filesystem::create_directories((top / name).parent_path());
        std::ofstream(top / name) << text;
    };
    if (!limitFile.empty()) {
        write(limitFile, limit + "\n");
        write(usageFile, std::to_string(usage) + "\n");
        // The stat file goes beside the limit file, so a v1 row gets memory/memory.stat.
        if (!stat.empty())
            write((std::filesystem::path(limitFile).parent_path() / "memory.stat").string(), stat);
    }
    QCOMPARE(vantor::controlGroupLeaves(top.string()), leaves);
}

QTEST_APPLESS_MAIN(MemoryBudgetTest)
#include "memoryBudgetTest.moc"

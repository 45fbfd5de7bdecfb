// What the process's own memory control groups leave the program, read from the files of
// the groups /proc/self/cgroup names and of those above them: the page cache a group may
// still give back is not counted as taken, and no other group's limit counts.

#include "memoryBudget.h"

#include <QTemporaryDir>
#include <QTest>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::uint64_t MiB = 1024 * 1024;
// The answer expected when no limit applies, so that taking the least of several limits needs no
// special case.
constexpr std::uint64_t unlimited = std::numeric_limits<std::uint64_t>::max();

// A file of the control-group hierarchies, by its path under their mount point.
struct GroupFile {
    // A v1 path starts with the directory of its controller, as in
    // "memory/a/memory.limit_in_bytes"; a v2 path starts with the group.
    std::string path;
    std::string text;
};
using GroupFiles = std::vector<GroupFile>;

// Gives bytes in decimal with a closing newline, as the kernel writes these files: mib(1) is
// "1048576\n".
std::string mib(std::uint64_t count) {
    return std::to_string(count * MiB) + "\n";
}

// The flush comes before the stream is tested, because the kernel refuses a bad value only when it
// is written; left to the destructor, that failure would go unseen.
bool writeText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream file(path);
    file << text << std::flush;
    return bool(file);
}

// A real memory control group, made at the root of the hierarchy that holds the memory
// controller (v2, or v1's "memory"), with a group inside it that a child process joins;
// the limit is set on the outer one only. Removed when dropped.
class LimitedGroup {
public:
    // Every early return leaves made_ false, which the test takes as a reason to skip.
    explicit LimitedGroup(std::uint64_t limit) {
        const std::filesystem::path v2 = "/sys/fs/cgroup", v1 = "/sys/fs/cgroup/memory";
        const bool version2 = std::filesystem::exists(v2 / "memory.stat") ||
                              std::filesystem::exists(v2 / "cgroup.subtree_control");
        // v1 is tried first: where its memory hierarchy is mounted, that is the one that holds the
        // controller, even if v2 files exist beside it.
        const std::filesystem::path mount = std::filesystem::exists(v1 / "memory.limit_in_bytes") ? v1
                                            : version2                                          ? v2
                                                                                                : "";
        if (mount.empty())
            return;
        // The process id keeps runs at the same time from sharing a group.
        outer_ = mount / ("vantor-test-" + std::to_string(::getpid()));
        inner_ = outer_ / "inner";
        std::error_code failed;
        std::filesystem::create_directory(outer_, failed);
        if (failed) {
            // Cleared so that the destructor does not try to remove a directory that could not be
            // made.
            outer_.clear();
            return;
        }
        const bool isV1 = mount == v1;
        // In v2 a group's children get the memory controller only once it is enabled here. A group
        // that hands out controllers may not hold processes itself, hence the inner group for the
        // child.
        if (!isV1)
            writeText(outer_ / "cgroup.subtree_control", "+memory");
        std::filesystem::create_directory(inner_, failed);
        // The limit goes on the outer group while the child sits in the inner one, so it is found
        // only by walking up from the process's own group.
        made_ = !failed && writeText(outer_ / (isV1 ? "memory.limit_in_bytes" : "memory.max"),
                                     std::to_string(limit));
        procs_ = inner_ / "cgroup.procs";
    }
    ~LimitedGroup() {
        // The inner group goes first, since a group with a child group cannot be removed; nor can
        // one with live members, which is why availableInside waits for its child.
        if (!outer_.empty()) {
            ::rmdir(inner_.c_str());
            ::rmdir(outer_.c_str());
        }
    }
    LimitedGroup(const LimitedGroup&) = delete;
    LimitedGroup& operator=(const LimitedGroup&) = delete;

    bool made() const { return made_; }

    // What memoryAvailable() says in a child that joined the inner group; 0 on failure.
    std::uint64_t availableInside() const {
        int report[2];
        if (::pipe(report) != 0)
            return 0;
        // Only a forked child joins the group, so the limit never binds the test process itself.
        const pid_t child = ::fork();
        if (child == 0) {
            std::uint64_t available = 0;
            // Writing 0 to cgroup.procs moves the writing process, here the child. If that fails,
            // 0 is reported instead of the figure for the old group.
            if (writeText(procs_, "0"))
                available = vantor::memoryAvailable();
            // The child leaves by _exit, so it runs none of the exit handlers and flushes none of
            // the buffers it inherited from the test.
            const bool sent = ::write(report[1], &available, sizeof available) == sizeof available;
            ::_exit(sent ? 0 : 1);
        }
        ::close(report[1]);
        std::uint64_t available = 0;
        // The parent has closed its own write end by now, so a child that dies without reporting
        // gives end of file, not an endless wait.
        if (::read(report[0], &available, sizeof available) != sizeof available)
            available = 0;
        ::close(report[0]);
        ::waitpid(child, nullptr, 0);
        return available;
    }

private:
    std::filesystem::path outer_, inner_, procs_;
    bool made_ = false;
};

} // namespace

Q_DECLARE_METATYPE(std::uint64_t)
Q_DECLARE_METATYPE(GroupFiles)

class MemoryBudgetTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void controlGroupLeaves_data();
    void controlGroupLeaves();
    void ownGroupsLimitIsSeen();
};

void MemoryBudgetTest::controlGroupLeaves_data() {
    QTest::addColumn<std::string>("membership"); // as /proc/self/cgroup
    QTest::addColumn<GroupFiles>("files");
    QTest::addColumn<std::uint64_t>("leaves");

    const std::string v2App = "0::/user.slice/app.scope\n";
    const std::string app = "user.slice/app.scope/";
    // 900 used less 600 inactive cache is 300 taken, and 1024 - 300 leaves 724.
    QTest::newRow("v2: own group, inactive cache not taken")
        << v2App
        << GroupFiles{{app + "memory.max", mib(1024)},
                      {app + "memory.current", mib(900)},
                      {app + "memory.stat", "anon 300\nactive_file 0\ninactive_file " + mib(600)}}
        << 724 * MiB;
    QTest::newRow("v2: no stat, all of the usage taken")
        << v2App << GroupFiles{{app + "memory.max", mib(1024)}, {app + "memory.current", mib(900)}}
        << 124 * MiB;
    // 1100 used of 1024 must give 0; a plain unsigned subtraction would wrap to a huge amount.
    QTest::newRow("v2: usage over the limit")
        << v2App << GroupFiles{{app + "memory.max", mib(1024)}, {app + "memory.current", mib(1100)}}
        << std::uint64_t(0);
    QTest::newRow("v2: no limit") << v2App
                                  << GroupFiles{{app + "memory.max", "max\n"},
                                                {app + "memory.current", mib(900)}}
                                  << unlimited;
    // The group itself has no limit, but its parent leaves 150 - 120 = 30.
    QTest::newRow("v2: the parent's limit binds its groups")
        << v2App
        << GroupFiles{{app + "memory.max", "max\n"},
                      {app + "memory.current", mib(100)},
                      {"user.slice/memory.max", mib(150)},
                      {"user.slice/memory.current", mib(120)}}
        << 30 * MiB;
    // The group leaves 100 - 50 = 50 and the parent 1024 - 60 = 964; the smaller counts.
    QTest::newRow("v2: the least left on the way up counts")
        << v2App
        << GroupFiles{{app + "memory.max", mib(100)},
                      {app + "memory.current", mib(50)},
                      {"user.slice/memory.max", mib(1024)},
                      {"user.slice/memory.current", mib(60)}}
        << 50 * MiB;
    QTest::newRow("v2: another group's limit does not count")
        << v2App
        << GroupFiles{{"system.slice/memory.max", mib(10)}, {"system.slice/memory.current", mib(9)}}
        << unlimited;
    // No directory docker/abc exists under the mount, so the files at its top apply: 150 - 100 =
    // 50.
    QTest::newRow("v2: a group the mount does not show (a container's own root)")
        << std::string("0::/docker/abc\n")
        << GroupFiles{{"memory.max", mib(150)}, {"memory.current", mib(100)}} << 50 * MiB;
    // Of the three membership lines only the memory one matters. The total_ figure covers the
    // groups below as well and is the one used: 1024 - (900 - 800) = 924.
    QTest::newRow("v1: own group, the hierarchy's inactive cache not taken")
        << std::string("9:name=systemd:/\n4:memory:/process_api/f4a5\n0::/\n")
        << GroupFiles{{"memory/process_api/f4a5/memory.limit_in_bytes", mib(1024)},
                      {"memory/process_api/f4a5/memory.usage_in_bytes", mib(900)},
                      {"memory/process_api/f4a5/memory.stat",
                       "inactive_file 1\ntotal_inactive_file " + mib(800)}}
        << 924 * MiB;
    // The controllers are a comma-separated list, here with memory in the middle. The group's own
    // limit leaves far more than its parent's 200 - 50 = 150.
    QTest::newRow("v1: memory among other controllers, limit above the group")
        << std::string("3:cpu,memory,blkio:/a/b\n")
        << GroupFiles{{"memory/a/memory.limit_in_bytes", mib(200)},
                      {"memory/a/memory.usage_in_bytes", mib(50)},
                      {"memory/a/b/memory.limit_in_bytes", "9223372036854771712\n"},
                      {"memory/a/b/memory.usage_in_bytes", mib(40)}}
        << 150 * MiB;
    // Matching by prefix would take memory_x for memory and answer 150.
    QTest::newRow("v1: a controller named like memory is not it")
        << std::string("3:memory_x:/a\n")
        << GroupFiles{{"memory/a/memory.limit_in_bytes", mib(200)},
                      {"memory/a/memory.usage_in_bytes", mib(50)}}
        << unlimited;
    QTest::newRow("no group files") << v2App << GroupFiles{} << unlimited;
    // A limit at the top of the mount is not applied when the process's group is unknown.
    QTest::newRow("no membership") << std::string() << GroupFiles{{"memory.max", mib(1)}} << unlimited;
}

void MemoryBudgetTest::controlGroupLeaves() {
    QFETCH(std::string, membership);
    QFETCH(GroupFiles, files);
    QFETCH(std::uint64_t, leaves);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    const std::filesystem::path top = root.path().toStdString();
    const std::filesystem::path mounts = top / "cgroup";
    // Made even for a row without files, so that row tests an empty hierarchy and not a missing
    // one.
    std::filesystem::create_directories(mounts);
    for (const GroupFile& file : files) {
        std::filesystem::create_directories((mounts / file.path).parent_path());
        // The temporary stream closes at the end of the statement, so the text is in the file
        // before it is read below.
        std::ofstream(mounts / file.path) << file.text;
    }
    const std::filesystem::path membershipFile = top / "cgroup-of-self";
    // An empty membership means no file at all, not an empty one.
    if (!membership.empty())
        std::ofstream(membershipFile) << membership;
    QCOMPARE(vantor::controlGroupLeaves(membershipFile.string(), mounts.string()), leaves);
}

void MemoryBudgetTest::ownGroupsLimitIsSeen() {
    if (::geteuid() != 0)
        QSKIP("needs root, to make a control group");
    constexpr std::uint64_t limit = 150 * MiB;
    const LimitedGroup group(limit);
    if (!group.made())
        QSKIP("no memory control group can be made here (no writable cgroup hierarchy with the memory controller)");
    const std::uint64_t available = group.availableInside();
    // 0 is how availableInside reports failure, and it would pass the next check, so it is ruled
    // out first.
    QVERIFY(available > 0);
    // Only an upper bound can be checked: the child's own usage counts against the 150 MiB.
    QVERIFY2(available <= limit, std::to_string(available).c_str());
}

QTEST_APPLESS_MAIN(MemoryBudgetTest)
#include "memoryBudgetTest.moc"

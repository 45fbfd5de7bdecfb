#include "memoryBudget.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <unistd.h>

namespace vantor {
namespace {

constexpr std::uint64_t unlimited = std::numeric_limits<std::uint64_t>::max();

// The first number in the file at `path` after `key` (the whole file when `key` is
// empty), times `unit`; nothing when there is none.
std::optional<std::uint64_t> numberIn(const char* path, const char* key, std::uint64_t unit) {
    std::FILE* file = std::fopen(path, "re");
    if (file == nullptr)
        return std::nullopt;
    char line[256];
    std::optional<std::uint64_t> number;
    while (!number && std::fgets(line, sizeof line, file) != nullptr) {
        const std::size_t keyLength = std::strlen(key);
        unsigned long long value = 0;
        if (std::strncmp(line, key, keyLength) == 0 &&
            std::sscanf(line + keyLength, "%llu", &value) == 1)
            number = value * unit;
    }
    std::fclose(file);
    return number;
}

std::uint64_t systemAvailable() {
    return numberIn("/proc/meminfo", "MemAvailable:", 1024).value_or(unlimited);
}

std::uint64_t addressSpaceLeaves() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return unlimited;
    const auto pageSize = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    const std::uint64_t used = numberIn("/proc/self/statm", "", pageSize).value_or(0);
    return limit.rlim_cur > used ? limit.rlim_cur - used : 0;
}

// One group's files, of cgroup v2 or of v1's memory controller.
struct GroupFiles {
    const char* limit;
    const char* usage;
    const char* stat;
    const char* inactiveFileKey;
};

constexpr GroupFiles version2{"/memory.max", "/memory.current", "/memory.stat", "inactive_file "};
constexpr GroupFiles version1{"/memory.limit_in_bytes", "/memory.usage_in_bytes", "/memory.stat",
                              "total_inactive_file "};

// "max" in cgroup v2 and a huge figure in v1 read as no number or as more than there is.
// The group's usage counts the page cache too; its inactive part is given back under
// pressure, as MemAvailable assumes, so it is not counted as taken.
std::uint64_t groupLeaves(const std::string& group, const GroupFiles& files) {
    const auto limit = numberIn((group + files.limit).c_str(), "", 1);
    const auto usage = numberIn((group + files.usage).c_str(), "", 1);
    if (!limit || !usage)
        return unlimited;
    const std::uint64_t reclaimable =
        numberIn((group + files.stat).c_str(), files.inactiveFileKey, 1).value_or(0);
    const std::uint64_t taken = *usage > reclaimable ? *usage - reclaimable : 0;
    return *limit > taken ? *limit - taken : 0;
}

// A group's limit binds every group beneath it, so the least left anywhere from the group
// up to the hierarchy's root counts. A group that is not there (a container shows its own
// group as the root, however the host names it) is passed on the way up.
std::uint64_t hierarchyLeaves(const std::string& mount, std::string group, const GroupFiles& files) {
    std::uint64_t leaves = unlimited;
    for (;;) {
        leaves = std::min(leaves, groupLeaves(mount + group, files));
        const auto slash = group.rfind('/');
        if (group.empty() || slash == std::string::npos)
            return leaves;
        group.erase(slash);
    }
}

// The group a line of /proc/self/cgroup names for the memory controller: "0::/path" in
// v2, "N:a,memory,b:/path" in v1.
std::optional<std::string> memoryGroupOf(std::string_view line, bool& version2Line) {
    const auto first = line.find(':');
    const auto second = first == std::string_view::npos ? first : line.find(':', first + 1);
    if (second == std::string_view::npos)
        return std::nullopt;
    const std::string_view controllers = line.substr(first + 1, second - first - 1);
    std::string_view group = line.substr(second + 1);
    if (group.ends_with('\n'))
        group.remove_suffix(1);
    version2Line = line.substr(0, first) == "0" && controllers.empty();
    if (version2Line)
        return std::string(group);
    for (std::size_t at = 0; at <= controllers.size();) {
        const auto comma = std::min(controllers.find(',', at), controllers.size());
        if (controllers.substr(at, comma - at) == "memory")
            return std::string(group);
        at = comma + 1;
    }
    return std::nullopt;
}

} // namespace

std::uint64_t controlGroupLeaves(const std::string& membership, const std::string& mounts) {
    std::FILE* file = std::fopen(membership.c_str(), "re");
    if (file == nullptr)
        return unlimited;
    std::uint64_t leaves = unlimited;
    char line[4096];
    while (std::fgets(line, sizeof line, file) != nullptr) {
        bool version2Line = false;
        if (const auto group = memoryGroupOf(line, version2Line)) {
            leaves = std::min(leaves, version2Line ? hierarchyLeaves(mounts, *group, version2)
                                                   : hierarchyLeaves(mounts + "/memory", *group, version1));
        }
    }
    std::fclose(file);
    return leaves;
}

std::uint64_t memoryAvailable() {
    return std::min({systemAvailable(), controlGroupLeaves("/proc/self/cgroup", "/sys/fs/cgroup"),
                     addressSpaceLeaves()});
}

} // namespace vantor

#include "memoryBudget.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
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

} // namespace

// "max" in cgroup v2 and a huge figure in v1 read as no number or as more than there is.
// The group's usage counts the page cache too; its inactive part is given back under
// pressure, as MemAvailable assumes, so it is not counted as taken.
std::uint64_t controlGroupLeaves(const std::string& root) {
    struct GroupFiles {
        const char* limit;
        const char* usage;
        const char* stat;
        const char* inactiveFileKey;
    };
    const GroupFiles versions[] = {
        {"/memory.max", "/memory.current", "/memory.stat", "inactive_file "},
        {"/memory/memory.limit_in_bytes", "/memory/memory.usage_in_bytes", "/memory/memory.stat",
         "total_inactive_file "},
    };
    std::uint64_t leaves = unlimited;
    for (const GroupFiles& files : versions) {
        const auto limit = numberIn((root + files.limit).c_str(), "", 1);
        const auto usage = numberIn((root + files.usage).c_str(), "", 1);
        if (!limit || !usage)
            continue;
        const std::uint64_t reclaimable =
            numberIn((root + files.stat).c_str(), files.inactiveFileKey, 1).value_or(0);
        const std::uint64_t taken = *usage > reclaimable ? *usage - reclaimable : 0;
        leaves = std::min(leaves, *limit > taken ? *limit - taken : 0);
    }
    return leaves;
}

std::uint64_t memoryAvailable() {
    return std::min({systemAvailable(), controlGroupLeaves("/sys/fs/cgroup"), addressSpaceLeaves()});
}

} // namespace vantor

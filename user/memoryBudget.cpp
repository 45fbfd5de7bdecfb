#include "memoryBudget.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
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

// "max" in cgroup v2 and a huge figure in v1 read as no number or as more than there is.
std::uint64_t controlGroupLeaves() {
    const std::pair<const char*, const char*> limitAndUsage[] = {
        {"/sys/fs/cgroup/memory.max", "/sys/fs/cgroup/memory.current"},
        {"/sys/fs/cgroup/memory/memory.limit_in_bytes", "/sys/fs/cgroup/memory/memory.usage_in_bytes"},
    };
    std::uint64_t leaves = unlimited;
    for (const auto& [limitPath, usagePath] : limitAndUsage) {
        const auto limit = numberIn(limitPath, "", 1);
        const auto usage = numberIn(usagePath, "", 1);
        if (limit && usage)
            leaves = std::min(leaves, *limit > *usage ? *limit - *usage : 0);
    }
    return leaves;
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

std::uint64_t memoryAvailable() {
    return std::min({systemAvailable(), controlGroupLeaves(), addressSpaceLeaves()});
}

} // namespace vantor

// Loading a profile against reading the same file plainly, in the same run, for name lines
// of 1, 16 and 64 MiB. Goal: a load within 1.5 times a plain buffered read, and growing
// linearly with the file.

#include "uUser.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace {

constexpr long mebibyte = 1 << 20;

// Profiles made once per size, in a directory removed when the run ends.
class ProfileFiles {
public:
    ProfileFiles() {
        std::string pattern = (std::filesystem::temp_directory_path() / "profileLoad-XXXXXX");
        // mkdtemp overwrites the six X characters in place, so the buffer has to be writable and
        // holds the real directory name only after this call.
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        directory_ = pattern;
    }
    ~ProfileFiles() { std::filesystem::remove_all(directory_); }

    // Writes the profile on the first request for a size and hands out the same path afterwards,
    // so both benchmarks read the same file. The returned reference stays good as later sizes are
    // added, because a std::map never moves its entries.
    const std::string& withNameOf(long mebibytes) {
        auto [entry, isNew] = paths_.try_emplace(mebibytes);
        if (isNew) {
            entry->second = (directory_ / ("Users-" + std::to_string(mebibytes) + ".txt"));
            vantor::TUser user;
            user.Name.assign(std::size_t(mebibytes * mebibyte), 'n');
            user.Password = "secret";
            user.MouseMove = 12;
            user.SaveToFile(entry->second);
        }
        return entry->second;
    }

private:
    std::filesystem::path directory_;
    std::map<long, std::string> paths_;
};

ProfileFiles& profiles() {
    // Built on the first call and destroyed at normal program exit, which is when the directory is
    // removed.
    static ProfileFiles files;
    return files;
}

std::size_t sizeOf(const std::string& path) {
    return std::filesystem::file_size(path);
}

void plainBufferedRead(benchmark::State& state) {
    const std::string& path = profiles().withNameOf(state.range(0));
    // Measured outside the timed loop, so the plain read is not charged for the file system query.
    const std::size_t size = sizeOf(path);
    for (auto _ : state) {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        // Allocated anew in each iteration: the load also starts from an empty record, so both
        // sides pay for fresh memory.
        std::string bytes(size, '\0');
        const std::size_t got = std::fread(bytes.data(), 1, size, file);
        std::fclose(file);
        benchmark::DoNotOptimize(got);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(size));
}

void loadProfile(benchmark::State& state) {
    const std::string& path = profiles().withNameOf(state.range(0));
    for (auto _ : state) {
        vantor::TUser user;
        user.LoadFromFile(path);
        benchmark::DoNotOptimize(user.Name.data());
    }
    // Counts the bytes of the file, not of the name, as the plain read does; the two throughput
    // figures can therefore be compared directly.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(sizeOf(path)));
}

} // namespace

BENCHMARK(plainBufferedRead)
    ->ArgName("MiB")
    ->Arg(1)
    ->Arg(16)
    ->Arg(64)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(loadProfile)->ArgName("MiB")->Arg(1)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);

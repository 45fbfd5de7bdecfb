// plainRead: the yardstick of the long-text benchmark, the time a plain read of a file
// into memory takes (from the page cache, as the program's own load finds it).
//
// usage: plainRead FILE [REPEATS]
// Prints the median of REPEATS reads (default 9): read_ms=... bytes=...

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Opens, sizes, reads the whole file into a fresh buffer and closes it.
std::string readWhole(const char* fileName) {
    const int fd = open(fileName, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error(std::string("cannot open ") + fileName);
    struct stat info {};
    fstat(fd, &info);
    std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = read(fd, bytes.data() + done, bytes.size() - done);
        if (got <= 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    close(fd);
    bytes.resize(done);
    return bytes;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fputs("usage: plainRead FILE [REPEATS]\n", stderr);
        return 2;
    }
    const int repeats = argc == 3 ? std::max(1, std::atoi(argv[2])) : 9;
    try {
        std::vector<double> times;
        std::size_t size = 0;
        for (int i = 0; i < repeats; ++i) {
            const auto start = std::chrono::steady_clock::now();
            size = readWhole(argv[1]).size();
            const std::chrono::duration<double, std::milli> took =
                std::chrono::steady_clock::now() - start;
            times.push_back(took.count());
        }
        std::ranges::sort(times);
        std::printf("read_ms=%.3f bytes=%zu\n", times[times.size() / 2], size);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "plainRead: %s\n", error.what());
        return 1;
    }
}

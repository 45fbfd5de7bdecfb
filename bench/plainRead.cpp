// plainRead: the yardsticks of the long-text benchmark: the time a plain read of a file
// into memory takes (from the page cache, as the program's own load finds it), and the
// time the safe way of writing it back takes: a new file beside it, written, flushed to
// disk and renamed over a copy of its own (FILE is left alone).
//
// usage: plainRead FILE [REPEATS]
// Prints the medians of REPEATS reads (default 9) and of 3 writes:
// read_ms=... write_ms=... bytes=...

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

// write + fsync + rename, as a save that never destroys the old file does.
void writeBeside(const std::string& fileName, const std::string& bytes) {
    const std::string temporary = fileName + ".floor.tmp", target = fileName + ".floor";
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        throw std::runtime_error("cannot create " + temporary);
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
        if (put <= 0)
            throw std::runtime_error("cannot write " + temporary);
        done += static_cast<std::size_t>(put);
    }
    if (fsync(fd) != 0 || close(fd) != 0 || rename(temporary.c_str(), target.c_str()) != 0)
        throw std::runtime_error("cannot finish " + target);
}

template <class Step> double medianMs(int repeats, Step step) {
    std::vector<double> times;
    for (int i = 0; i < repeats; ++i) {
        const auto start = std::chrono::steady_clock::now();
        step();
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        times.push_back(took.count());
    }
    std::ranges::sort(times);
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fputs("usage: plainRead FILE [REPEATS]\n", stderr);
        return 2;
    }
    const int repeats = argc == 3 ? std::max(1, std::atoi(argv[2])) : 9;
    try {
        std::size_t size = 0;
        const double readMs = medianMs(repeats, [&] { size = readWhole(argv[1]).size(); });
        const std::string bytes = readWhole(argv[1]);
        const double writeMs = medianMs(3, [&] { writeBeside(argv[1], bytes); });
        unlink((std::string(argv[1]) + ".floor").c_str());
        std::printf("read_ms=%.3f write_ms=%.3f bytes=%zu\n", readMs, writeMs, size);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "plainRead: %s\n", error.what());
        return 1;
    }
}

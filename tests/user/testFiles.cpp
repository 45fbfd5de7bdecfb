#include "testFiles.h"

#include "uUser.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <pwd.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace vantor::test {

std::optional<std::string> fileBytes(const std::string& path) {
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO; the S_ISREG
    // test then turns it away.
    const int file = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (file < 0)
        return std::nullopt;
    struct stat status {};
    std::optional<std::string> bytes;
    if (::fstat(file, &status) == 0 && S_ISREG(status.st_mode)) {
        // Set before reading, so an empty file gives an empty string and not nothing.
        bytes.emplace();
        char block[65536];
        ssize_t got;
        while ((got = ::read(file, block, sizeof block)) > 0)
            bytes->append(block, std::size_t(got));
        // A read error discards the part already read.
        if (got < 0)
            bytes.reset();
    }
    ::close(file);
    return bytes;
}

bool writeFileBytes(const std::string& path, std::string_view bytes, mode_t mode) {
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        if (!out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())))
            return false;
    }
    // The mode is set once the stream is closed, because the umask would filter a mode given at
    // creation, and a read-only mode must not hinder the writing.
    return ::chmod(path.c_str(), mode) == 0;
}

std::vector<std::string> directoryEntries(const std::string& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

int openDescriptorCount() {
    DIR* fds = ::opendir("/proc/self/fd");
    if (fds == nullptr)
        return -1;
    int count = 0;
    while (const dirent* entry = ::readdir(fds))
        if (entry->d_name[0] != '.')
            ++count;
    ::closedir(fds);
    return count - 1; // the listing's own descriptor
}

int errorCodeOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const EInOutError& error) {
        return error.ErrorCode;
    }
    return 0;
}

uid_t nobodyUid() {
    const passwd* nobody = ::getpwnam("nobody");
    return nobody != nullptr ? nobody->pw_uid : 65534;
}

gid_t nobodyGid() {
    const passwd* nobody = ::getpwnam("nobody");
    return nobody != nullptr ? nobody->pw_gid : 65534;
}

namespace {

bool become(uid_t uid, gid_t gid) {
    return ::setgroups(0, nullptr) == 0 && ::setgid(gid) == 0 && ::setuid(uid) == 0;
}

int valueFromChild(const std::function<bool()>& prepare, const std::function<int()>& body) {
    int result[2];
    if (::pipe(result) != 0)
        return childDied;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(result[0]);
        if (!prepare())
            ::_exit(1);
        const int value = body();
        const bool reported = ::write(result[1], &value, sizeof value) == sizeof value;
        ::_exit(reported ? 0 : 1);
    }
    ::close(result[1]);
    int value = childDied;
    if (child < 0 || ::read(result[0], &value, sizeof value) != sizeof value)
        value = childDied;
    ::close(result[0]);
    if (child > 0)
        ::waitpid(child, nullptr, 0);
    return value;
}

// useradd and userdel hold the account files' locks for a moment; another test run on the
// machine may hold them just then.
bool runAccountCommand(const std::string& command) {
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (std::system(command.c_str()) == 0)
            return true;
        ::usleep(100'000);
    }
    return false;
}

constexpr std::string_view accountPrefix = "vantor-t";

// Removes the accounts that runs which died before they could remove their own left: those
// named after a process that is gone.
void removeAccountsOfDeadRuns() {
    std::vector<std::string> left;
    ::setpwent();
    while (const passwd* account = ::getpwent()) {
        const std::string_view name = account->pw_name;
        if (!name.starts_with(accountPrefix))
            continue;
        const std::string_view rest = name.substr(accountPrefix.size());
        const pid_t run = std::atoi(std::string(rest).c_str());
        if (run > 0 && rest.starts_with(std::to_string(run) + "-") && ::kill(run, 0) != 0 &&
            errno == ESRCH)
            left.emplace_back(name);
    }
    ::endpwent();
    for (const std::string& name : left)
        runAccountCommand("userdel " + name + " >/dev/null 2>&1");
}

} // namespace

int runInChild(Identity identity, const std::function<int()>& body) {
    return valueFromChild(
        [identity] {
            return identity != Identity::Nobody || ::geteuid() != 0 ||
                   become(nobodyUid(), nobodyGid());
        },
        body);
}

int runInChildAs(uid_t uid, gid_t gid, const std::function<int()>& body) {
    return valueFromChild([=] { return become(uid, gid); }, body);
}

ThrowawayAccount::ThrowawayAccount() {
    if (::geteuid() != 0) {
        why_ = "needs root, to make a throwaway account";
        return;
    }
    removeAccountsOfDeadRuns();
    unsigned random = 0;
    if (::getrandom(&random, sizeof random, 0) != sizeof random)
        random = unsigned(::time(nullptr));
    name_ = std::string(accountPrefix) + std::to_string(::getpid()) + "-" +
            std::to_string(random % 100000);
    if (!runAccountCommand("useradd --system --user-group --no-create-home --shell "
                           "/usr/sbin/nologin " + name_ + " >/dev/null 2>&1")) {
        why_ = "useradd could not make an account";
        name_.clear();
        return;
    }
    const passwd* account = ::getpwnam(name_.c_str());
    if (account == nullptr) {
        why_ = "the account made is not known to the system";
        return;
    }
    uid_ = account->pw_uid;
    gid_ = account->pw_gid;
    made_ = true;
}

ThrowawayAccount::~ThrowawayAccount() {
    if (!name_.empty())
        runAccountCommand("userdel " + name_ + " >/dev/null 2>&1");
}

bool makeSocket(const std::string& path) {
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const bool bound =
        ::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(socket);
    return bound;
}

TemporaryDirectory::TemporaryDirectory() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") +
                          "/vantor-test-XXXXXX";
    // mkdtemp replaces the X's in place, so pattern then holds the real name.
    if (::mkdtemp(pattern.data()) != nullptr)
        path_ = pattern;
}

TemporaryDirectory::~TemporaryDirectory() {
    std::error_code ignored; // a test that failed part-way may leave anything behind
    if (!path_.empty())
        std::filesystem::remove_all(path_, ignored);
}

ScopedCurrentDirectory::ScopedCurrentDirectory(const std::string& directory)
    : previous_(::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC)) {
    if (::chdir(directory.c_str()) != 0)
        std::abort();
}

ScopedCurrentDirectory::~ScopedCurrentDirectory() {
    if (::fchdir(previous_) != 0)
        std::abort();
    ::close(previous_);
}

} // namespace vantor::test

/*
 * Forks a child to run a function and carries its string back over one pipe, while a second pipe
 * brings single-byte progress marks. The parent closes its write ends straight after the fork, so
 * later children don't inherit them and the child's end shows up as end of file. Joining drains
 * the report first and reaps the child afterwards.
 */
#include "childProcess.h"

#include "testFiles.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vantor::test {
namespace {

// The child's end of the progress pipe; only ever set in a child.
int progressToParent = -1;

std::string readAll(int fd) {
    std::string text;
    char block[4096];
    for (;;) {
        const ssize_t got = ::read(fd, block, sizeof block);
        if (got > 0)
            text.append(block, std::size_t(got));
        else if (got == 0 || errno != EINTR)
            return text;
    }
}

void writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t put = ::write(fd, text.data() + done, text.size() - done);
        if (put <= 0 && errno != EINTR)
            return;
        if (put > 0)
            done += std::size_t(put);
    }
}

std::string howItEnded(int status) {
    if (WIFSIGNALED(status))
        return "the child died of signal " + std::to_string(WTERMSIG(status));
    return "the child ended with status " + std::to_string(WEXITSTATUS(status)) +
           " and no report";
}

bool becomeNobody() {
    // The user ID goes last, because dropping root first would take away the right to change the
    // groups.
    return ::setgroups(0, nullptr) == 0 && ::setgid(nobodyGid()) == 0 &&
           ::setuid(nobodyUid()) == 0;
}

} // namespace

ChildProcess::ChildProcess(const std::function<std::string()>& body) {
    int report[2];
    int progress[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return;
    if (::pipe2(progress, O_CLOEXEC) != 0) {
        ::close(report[0]);
        ::close(report[1]);
        return;
    }
    // A failed fork leaves -1 here, just as a failed pipe does, and join() then says the child
    // could not be started.
    pid_ = ::fork();
    if (pid_ == 0) {
        ::close(report[0]);
        ::close(progress[0]);
        progressToParent = progress[1];
        // The _exit() below skips exit handlers and static destructors copied from the parent.
        std::string result = body();
        // An empty report must still be told from none at all.
        writeAll(report[1], "=" + result);
        ::_exit(0);
    }
    ::close(report[1]);
    ::close(progress[1]);
    report_ = report[0];
    progress_ = progress[0];
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0)
        kill();
    if (report_ >= 0)
        ::close(report_);
    if (progress_ >= 0)
        ::close(progress_);
}

bool ChildProcess::waitForSignal() const {
    char byte = 0;
    ssize_t got;
    do
        got = ::read(progress_, &byte, 1);
    while (got < 0 && errno == EINTR);
    // Each call consumes one mark; a mark written before the child ended still counts.
    return got == 1;
}

void ChildProcess::kill() {
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    // Makes a second call do nothing, so a reused process ID is never signalled.
    pid_ = -1;
}

std::string ChildProcess::join() {
    if (pid_ < 0)
        return "the child could not be started";
    // Reading comes before waitpid(), since a report larger than the pipe would block the child
    // forever.
    const std::string report = readAll(report_);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    // A body returning "" sends "=", which yields ""; a child killed by SIGKILL before reporting
    // sends nothing, which yields "the child died of signal 9".
    if (report.empty())
        return howItEnded(status);
    return report.substr(1);
}

void ChildProcess::signalParent() {
    const char byte = '.';
    while (::write(progressToParent, &byte, 1) < 0 && errno == EINTR) {
    }
}

std::string reportFromChild(bool asNobody, const std::function<std::string()>& body) {
    ChildProcess child([&] {
        if (asNobody && ::geteuid() == 0 && !becomeNobody())
            return std::string("could not become nobody");
        return body();
    });
    return child.join();
}

} // namespace vantor::test

#pragma once
// Child processes for tests that need more than one running copy of the record's code at a
// time, or one to kill. No Qt, so that the forked children run nothing of Qt Test.

#include <functional>
#include <string>
#include <sys/types.h>

namespace vantor::test {

// A forked child that runs `body` and reports back what it returned: by convention empty
// when all went well, else what went wrong. Joined (and killed, if still running) when
// dropped.
class ChildProcess {
public:
    explicit ChildProcess(const std::function<std::string()>& body);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Waits until the child has written `byte` through signal(), as a sign that it has got
    // so far; false when it ended first.
    bool waitForSignal() const;

    // Kills the child with SIGKILL and reaps it.
    void kill();

    // Waits for the child to end and returns its report, or a description of how it died
    // without one.
    std::string join();

    // In the child: tells the parent's waitForSignal() that it has got so far.
    static void signalParent();

private:
    pid_t pid_ = -1;
    int report_ = -1;
    int progress_ = -1;
};

// Runs `body` in a forked child and returns its report, as ChildProcess does. With
// `asNobody` a child of root first gives up root for the `nobody` account.
std::string reportFromChild(bool asNobody, const std::function<std::string()>& body);

} // namespace vantor::test

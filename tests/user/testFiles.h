#pragma once
// Helpers for tests of the profile file on real files and processes. No Qt, so that any
// test (and a torture driver) can use them.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace vantor::test {

// The bytes of the regular file at `path`, or nothing when there is none to read.
std::optional<std::string> fileBytes(const std::string& path);

// Creates or replaces the file at `path` with `bytes` and exactly `mode`; false on failure.
bool writeFileBytes(const std::string& path, std::string_view bytes, mode_t mode = 0644);

// The names in `directory`, sorted, without "." and "..".
std::vector<std::string> directoryEntries(const std::string& directory);

// How many descriptors this process has open.
int openDescriptorCount();

// The code of the EInOutError that `action` raises, or 0 when it raises none.
int errorCodeOf(const std::function<void()>& action);

// The `nobody` account that tests drop root privileges to.
uid_t nobodyUid();
gid_t nobodyGid();

enum class Identity { Current, Nobody };

// What runInChild returns when the child did not report a result.
inline constexpr int childDied = -999999;

// Runs `body` in a forked child and returns what it returned. With Identity::Nobody a
// child of root first gives up root for the `nobody` account, so that file permissions
// apply to it; an ordinary user's child already is one.
int runInChild(Identity identity, const std::function<int()>& body);

// Runs `body` in a forked child that first becomes the account `uid` with group `gid`
// (root only), and returns what it returned.
int runInChildAs(uid_t uid, gid_t gid, const std::function<int()>& body);

// A real account of its own for one test, as another user on the machine: made (by root
// only) under a name no other run uses, with a group of its own, no home and no login,
// and removed with its group when the guard goes, whatever the test did meanwhile; one
// that a run which died left behind goes when the next run makes its own.
class ThrowawayAccount {
public:
    ThrowawayAccount();
    ~ThrowawayAccount();
    ThrowawayAccount(const ThrowawayAccount&) = delete;
    ThrowawayAccount& operator=(const ThrowawayAccount&) = delete;

    // False when it could not be made (not root, no useradd); the reason is in why().
    bool made() const { return made_; }
    const std::string& why() const { return why_; }
    const std::string& name() const { return name_; }
    uid_t uid() const { return uid_; }
    gid_t gid() const { return gid_; }

private:
    std::string name_;
    std::string why_;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
    bool made_ = false;
};

// Makes a socket's name at `path`, as a server would leave it; false on failure.
bool makeSocket(const std::string& path);

// A fresh private directory under $TMPDIR (or /tmp), removed with all it holds when the
// guard goes; an empty path when none could be made.
class TemporaryDirectory {
public:
    TemporaryDirectory();
    ~TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Changes the current directory for the guard's lifetime.
class ScopedCurrentDirectory {
public:
    explicit ScopedCurrentDirectory(const std::string& directory);
    ~ScopedCurrentDirectory();
    ScopedCurrentDirectory(const ScopedCurrentDirectory&) = delete;
    ScopedCurrentDirectory& operator=(const ScopedCurrentDirectory&) = delete;

private:
    int previous_;
};

} // namespace vantor::test

/*
 * Stages a profile in a fresh temporary directory, runs a load or save on it, and reports the
 * bytes, names and mode left on disk. The constructor settles two paths: the one the program is
 * given and the one the profile really has, which differ just for a save through a link. The
 * observers read the second, so they show what happened behind the link.
 */
#include "scenarios.h"

#include <sys/stat.h>
#include <unistd.h>

namespace vantor::test {

const TUser newUser{"ann", "", 12, 3, 0, 1, 2, 7};
const std::string newBytes = "ann\r\n\r\n12\r\n3\r\n0\r\n1\r\n2\r\n7\r\n";
const TUser oldUser{"old", "secret", 1, 2, 3, 4, 5, 6};
const std::string oldBytes = "old\r\nsecret\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n";

const char* nameOf(Scenario scenario) {
    switch (scenario) {
    case Scenario::Load:
        return "load";
    case Scenario::SaveOverExisting:
        return "save over existing";
    case Scenario::SaveNew:
        return "save new";
    case Scenario::SaveThroughLink:
        return "save through link";
    case Scenario::SaveWithoutUnnamedFiles:
        return "save without unnamed files";
    case Scenario::SaveInPlace:
        return "save in place";
    }
    return "?";
}

bool isTemporaryName(const std::string& name) {
    return name.starts_with(".Users.txt.vantor-") || name.starts_with("b/.real.txt.vantor-");
}

ScenarioStage::ScenarioStage(Scenario scenario) : scenario_(scenario) {
    const std::string& top = dir_.path();
    link_ = top + "/Users.txt";
    profile_ = link_;
    if (scenario == Scenario::SaveThroughLink) {
        ::mkdir((top + "/b").c_str(), 0755);
        profile_ = top + "/b/real.txt";
        ::symlink("b/real.txt", link_.c_str());
    }
    // Comes after profile_ is settled, so that with a link the old bytes go to b/real.txt.
    if (scenario != Scenario::SaveNew)
        writeFileBytes(profile_, oldBytes, 0640);
}

void ScenarioStage::perform() {
    if (isLoad(scenario_))
        loaded_.LoadFromFile(link_);
    else
        newUser.SaveToFile(link_);
}

std::optional<std::string> ScenarioStage::profileBytes() const {
    return fileBytes(profile_);
}

std::vector<std::string> ScenarioStage::names() const {
    std::vector<std::string> all = directoryEntries(dir_.path());
    if (scenario_ == Scenario::SaveThroughLink)
        for (const std::string& name : directoryEntries(dir_.path() + "/b"))
            all.push_back("b/" + name);
    // The entries of b follow the sorted top level, giving Users.txt, b, b/real.txt: the order
    // namesWithProfile() uses.
    return all;
}

std::vector<std::string> ScenarioStage::namesWithProfile() const {
    if (scenario_ == Scenario::SaveThroughLink)
        return {"Users.txt", "b", "b/real.txt"};
    return {"Users.txt"};
}

mode_t ScenarioStage::profileMode() const {
    struct stat status {};
    ::stat(profile_.c_str(), &status);
    // Drops the file type bits, so a regular file's 0100640 compares equal to 0640.
    return status.st_mode & 07777;
}

} // namespace vantor::test

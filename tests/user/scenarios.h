#pragma once
// The load and save scenarios that fault tests run their sweeps over, and the directory
// each one is staged in. No Qt, like the rest of the support library; each test adds how
// it runs a scenario and what it makes of the outcome.

#include "testFiles.h"
#include "uUser.h"

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace vantor::test {

// The record the save writes, and the bytes it should leave.
extern const TUser newUser;
extern const std::string newBytes;
// The profile the stage starts with. Longer than the new contents, so that a rewrite in
// place must also cut the file.
extern const TUser oldUser;
extern const std::string oldBytes;

// A load, or a save along one of its paths. How a save is put on its other paths (a file
// system without unnamed files, a target that cannot be renamed over) is each test's own:
// the record's tests fail a call by its number, the sweep changes what the calls do, so
// that it can sweep every call of those paths too.
enum class Scenario {
    Load,
    SaveOverExisting,
    SaveNew,
    SaveThroughLink,
    SaveWithoutUnnamedFiles,
    SaveInPlace,
};

inline constexpr Scenario allScenarios[] = {
    Scenario::Load,
    Scenario::SaveOverExisting,
    Scenario::SaveNew,
    Scenario::SaveThroughLink,
    Scenario::SaveWithoutUnnamedFiles,
    Scenario::SaveInPlace,
};

// The scenario's name in test rows ("save through link").
const char* nameOf(Scenario scenario);

inline bool isLoad(Scenario scenario) {
    return scenario == Scenario::Load;
}

// Whether the name is one a save prepares a new profile under: hidden, naming the profile
// and the program, with a suffix of its own.
bool isTemporaryName(const std::string& name);

// A directory of its own set up for one scenario, with the old profile where the scenario
// keeps it (none for a new save; behind a link to b/real.txt for a save through a link).
class ScenarioStage {
public:
    explicit ScenarioStage(Scenario scenario);

    Scenario scenario() const { return scenario_; }
    // The name the program is given: the profile, or the link to it.
    const std::string& link() const { return link_; }

    // The scenario's load (into loaded()) or save (of newUser), with the seam as it is;
    // raises what the record raises. How a failure is judged is each test's own.
    void perform();
    // Starts as newUser, so that a load that failed before changing a field shows it.
    const TUser& loaded() const { return loaded_; }

    std::optional<std::string> profileBytes() const;
    // Every name in the stage, so that a left-over temporary file shows.
    std::vector<std::string> names() const;
    // The names when just the profile is there.
    std::vector<std::string> namesWithProfile() const;
    mode_t expectedMode() const { return scenario_ == Scenario::SaveNew ? 0600 : 0640; }
    mode_t profileMode() const;

private:
    Scenario scenario_;
    TemporaryDirectory dir_;
    std::string link_;
    std::string profile_;
    TUser loaded_ = newUser;
};

} // namespace vantor::test
